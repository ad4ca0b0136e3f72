#include "framework/component/QzStream.h"

#include <algorithm>

namespace zt {

// One byte past the capacity keeps room for the terminating NUL in the fixed buffer.
qzstreambuf::qzstreambuf(size_t capacity) : capacity_(capacity), fixed_(capacity + 1) {
    setp(fixed_.data(), fixed_.data() + capacity_);
}

qzstreambuf::int_type qzstreambuf::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return c;
    spill_.insert(spill_.end(), pbase(), pptr());
    spill_.push_back(traits_type::to_char_type(c));
    setp(fixed_.data(), fixed_.data() + capacity_);
    return c;
}

int qzstreambuf::sync() {
    size_t pending = static_cast<size_t>(pptr() - pbase());
    char* text;
    size_t length;
    if (spill_.empty() && pending < capacity_) {
        fixed_[pending] = '\0';
        text = fixed_.data();
        length = pending;
    } else {
        spill_.insert(spill_.end(), pbase(), pptr());
        length = spill_.size();
        spill_.push_back('\0');
        text = spill_.data();
    }
    setp(fixed_.data(), fixed_.data() + capacity_);
    if (trim_) {
        while (length > 0 && text[length - 1] == '\n')
            text[--length] = '\0';
    }
    try {
        write(text);
    } catch (...) {
        spill_.clear();
        throw;
    }
    spill_.clear();
    return 0;
}

chunked_fostream::chunked_fostream(size_t width, size_t capacity)
    : qzostream(capacity), width_(width), line_(width + 1) {
    setTrim(true);
}

void chunked_fostream::write(const char* text) {
    if (width_ == 0) {
        writeLine(text);
        return;
    }
    size_t used = 0;
    auto emit = [&] {
        line_[used] = '\0';
        writeLine(line_.data());
        used = 0;
    };
    for (const char* p = text; *p; ++p) {
        if (*p == '\n') {
            emit();
            continue;
        }
        if (used == width_)
            emit();
        line_[used++] = *p;
    }
    emit();
}

teestreambuf::teestreambuf(size_t size, std::ostream* firstTarget) : buffer_(std::max<size_t>(size, 1)) {
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    if (firstTarget)
        targets_.push_back(firstTarget);
}

teestreambuf::int_type teestreambuf::overflow(int_type c) {
    for (std::ostream* target : targets_) {
        target->write(pbase(), pptr() - pbase());
        if (!traits_type::eq_int_type(c, traits_type::eof()))
            target->put(traits_type::to_char_type(c));
    }
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return c;
}

int teestreambuf::sync() {
    for (std::ostream* target : targets_) {
        target->write(pbase(), pptr() - pbase());
        target->flush();
    }
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return 0;
}

} // namespace zt
