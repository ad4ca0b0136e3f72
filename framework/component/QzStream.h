#pragma once

#include <cstddef>
#include <ostream>
#include <streambuf>
#include <vector>

namespace zt {

// Collects everything written between two flushes and delivers it as one NUL-terminated text.
// Text that fits the fixed buffer is delivered from it without a copy.
class qzstreambuf : public std::streambuf {
public:
    explicit qzstreambuf(size_t capacity);
    ~qzstreambuf() override = default;

    // Called once per flush; the text is valid only during the call.
    virtual void write(const char* text) = 0;

protected:
    int_type overflow(int_type c) override;
    int sync() override;
    void setTrim(bool trim) { trim_ = trim; }

private:
    size_t capacity_;
    std::vector<char> fixed_;
    std::vector<char> spill_;
    bool trim_ = false;
};

// An output stream over its own qzstreambuf.
class qzostream : public qzstreambuf, public std::ostream {
public:
    explicit qzostream(size_t capacity) : qzstreambuf(capacity), std::ostream(static_cast<qzstreambuf*>(this)) {}
};

// Cuts each flushed text into chunks at line feeds and at a maximum width.
class chunked_fostream : public qzostream {
public:
    chunked_fostream(size_t width, size_t capacity);

    // Called once per chunk of at most width bytes; valid only during the call.
    virtual void writeLine(const char* text) = 0;

    void write(const char* text) override;

private:
    size_t width_;
    std::vector<char> line_;
};

// Copies everything written to it into every target stream.
class teestreambuf : public std::streambuf {
public:
    explicit teestreambuf(size_t size, std::ostream* firstTarget = nullptr);
    void addTarget(std::ostream& target) { targets_.push_back(&target); }

protected:
    int_type overflow(int_type c) override;
    int sync() override;

private:
    std::vector<char> buffer_;
    std::vector<std::ostream*> targets_;
};

class teeostream : public teestreambuf, public std::ostream {
public:
    explicit teeostream(size_t size, std::ostream* firstTarget = nullptr)
        : teestreambuf(size, firstTarget), std::ostream(static_cast<teestreambuf*>(this)) {}
};

} // namespace zt
