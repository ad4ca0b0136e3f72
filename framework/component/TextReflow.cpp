#include "framework/component/TextReflow.h"

#include <algorithm>
#include <cstring>

namespace zt {

namespace {

bool isWordChar(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isTrailingPunctuation(char c) { return c != '\0' && std::strchr("!\"%'),-.:;]_}", c) != nullptr; }

class Reflow {
public:
    Reflow(const char* begin, const char* end, const ReflowSettings& s, std::string& out)
        : width_(std::max<std::uint32_t>(s.width, 2)),
          splitThreshold_(std::min(s.splitThreshold, width_ - 2)),
          indent_(std::min(s.initialIndent, width_ - 2)),
          pos_(begin),
          end_(end),
          out_(out)
    {
        out_.reserve(out_.size() + static_cast<std::size_t>(end - begin) * 3 / 2);
    }

    void run()
    {
        while (pos_ < end_) {
            if (*pos_ == ' ' || *pos_ == '\t' || *pos_ == '\n') onBlankRun();
            else onOther();
        }
        trimTrailingBlanks();
    }

private:
    std::uint32_t lastColumn() const { return width_ - 1; }
    std::uint32_t limitIndent(std::size_t indent) const
    {
        return static_cast<std::uint32_t>(std::min<std::size_t>(indent, width_ - 2));
    }

    void trimTrailingBlanks()
    {
        const std::size_t keep = out_.find_last_not_of(" \t");
        out_.erase(keep == std::string::npos ? 0 : keep + 1);
    }

    // Blanks never reach the end of a line.
    void breakLine()
    {
        trimTrailingBlanks();
        out_ += '\n';
        out_.append(indent_, ' ');
        column_ = indent_;
    }

    // Width of the hanging indent a "* " bullet at `p` adds (stars + 1), or 0 when none is there.
    std::size_t bulletIndent(const char* p) const
    {
        const char* q = p;
        while (q < end_ && *q == '*') ++q;
        if (q == p || end_ - q <= 2 || q[0] != ' ' || q[1] == ' ') return 0;
        return static_cast<std::size_t>(q - p) + 1;
    }

    void onBlankRun()
    {
        const char* runEnd = pos_;
        while (runEnd < end_ && (*runEnd == ' ' || *runEnd == '\t')) ++runEnd;
        const std::size_t n = static_cast<std::size_t>(runEnd - pos_);
        if (atLineStart_) {
            atLineStart_ = false;
            indent_ = limitIndent(n);
            if (const std::size_t bullet = bulletIndent(runEnd)) indent_ = limitIndent(n + bullet);
        }
        const char* run = pos_;
        pos_ = runEnd;
        if (pos_ == end_) return;
        if (*pos_ == '\n') {
            ++pos_;
            indent_ = 0;
            breakLine();
            atLineStart_ = true;
        } else if (column_ + n <= lastColumn()) {
            out_.append(run, n);
            column_ += static_cast<std::uint32_t>(n);
        } else {
            breakLine();
        }
    }

    void onOther()
    {
        if (atLineStart_) {
            atLineStart_ = false;
            if (const std::size_t bullet = bulletIndent(pos_)) indent_ = limitIndent(indent_ + bullet);
        }
        if (!isWordChar(*pos_)) {
            if (column_ == lastColumn()) breakLine();
            out_ += *pos_++;
            ++column_;
            return;
        }
        const char* wordEnd = pos_;
        while (wordEnd < end_ && isWordChar(*wordEnd)) ++wordEnd;
        if (wordEnd < end_ && isTrailingPunctuation(*wordEnd)) ++wordEnd;
        while (column_ + static_cast<std::size_t>(wordEnd - pos_) > lastColumn()) {
            const std::size_t length = static_cast<std::size_t>(wordEnd - pos_);
            // Split when too much room would be wasted, or when the word fits no line anyway.
            if (width_ - column_ > splitThreshold_ || indent_ + length > lastColumn()) {
                const std::size_t head = width_ - column_ - 1;
                out_.append(pos_, head);
                pos_ += head;
            }
            breakLine();
        }
        out_.append(pos_, wordEnd);
        column_ += static_cast<std::uint32_t>(wordEnd - pos_);
        pos_ = wordEnd;
    }

    const std::uint32_t width_;
    const std::uint32_t splitThreshold_;
    std::uint32_t indent_;
    const char* pos_;
    const char* const end_;
    std::string& out_;
    std::uint32_t column_ = 0;
    bool atLineStart_ = true;
};

} // namespace

void reflowText(const char* begin, const char* end, const ReflowSettings& settings, std::string& out)
{
    Reflow(begin, end, settings, out).run();
}

} // namespace zt
