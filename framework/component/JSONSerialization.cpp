#include "framework/component/JSONSerialization.h"

#include <cmath>
#include <sstream>

namespace cp {

namespace {

using zt::JSONValue;
using Error = JSONValue::SerializationException;

std::string quoted(const char* name) { return "\"" + std::string(name ? name : "") + "\""; }

}  // namespace

JSONSerializationBase::JSONSerializationBase(Mode mode, Callback* callback, JSONValue document)
    : mode_(mode),
      document_(std::move(document)),
      current_(&document_),
      consistent_(mode == Mode::Verify),
      callback_(callback) {}

void JSONSerializationBase::message(const char* text) {
    if (callback_) callback_->message(text);
}

void JSONSerializationBase::storeValue(const char* name, JSONValue value) {
    if (value.kind() == JSONValue::kDouble && !std::isfinite(value.getDouble()))
        throw Error("field(" + quoted(name) + ", ...) is not a finite number, which JSON cannot hold");
    if (inArray()) {
        if (name) throw Error("field(" + quoted(name) + ", ...) current container is an array, so cannot have named members");
        current_->append(std::move(value));
        ++index_;
        return;
    }
    if (!name) throw Error("field(...) current container is an object, so members must be named");
    if (!current_->insert(name, value).second) throw Error("field " + quoted(name) + " already exists");
}

const JSONValue& JSONSerializationBase::loadValue(const char* name) {
    if (inArray()) {
        const JSONValue& element = current_->at(static_cast<std::size_t>(index_));
        ++index_;
        return element;
    }
    if (!name) throw Error("field(...) current container is an object, so members must be named");
    return current_->at(name);
}

void JSONSerializationBase::reportDifference(const char* name, const std::string& expected, const std::string& found) {
    consistent_ = false;
    message((path(name) + " is inconsistent: Expected " + expected + ", found " + found).c_str());
}

std::string JSONSerializationBase::formatDouble(double value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

// Names the place of a field: member names joined by dots, array positions in
// brackets after the array's name.
std::string JSONSerializationBase::path(const char* name) const {
    std::string p;
    for (std::size_t k = 0; k < stack_.size(); ++k) {
        const JSONValue* parent = stack_[k].container;
        const JSONValue* child = k + 1 < stack_.size() ? stack_[k + 1].container : current_;
        if (parent->kind() == JSONValue::kArray) {
            p += "[" + std::to_string(stack_[k].index - 1) + "]";
            continue;
        }
        std::string member = "<invalid>";
        for (auto it = parent->beginMembers(); it != parent->endMembers(); ++it) {
            if (&it->second == child) {
                member = it->first;
                break;
            }
        }
        if (!p.empty()) p += '.';
        p += member;
    }
    if (inArray()) p += "[" + std::to_string(index_ - 1) + "]";
    if (name) {
        if (!p.empty()) p += '.';
        p += name;
    }
    return p;
}

void JSONSerializationBase::startContainer(const char* op, const char* name, bool isArray, uint64_t* count) {
    JSONValue* child;
    if (mode_ == Mode::Save) {
        JSONValue empty = isArray ? JSONValue::makeArray() : JSONValue::makeObject();
        if (inArray()) {
            if (name)
                throw Error(std::string(op) + "(" + quoted(name) + ") current container is an array, so cannot have named members");
            current_->append(std::move(empty));
            child = &current_->elements().back();
        } else {
            if (!name) throw Error(std::string(op) + "() current container is an object, so members must be named");
            auto inserted = current_->insert(name, empty);
            if (!inserted.second) throw Error("member " + quoted(name) + " already exists");
            child = &inserted.first->second;
        }
    } else if (inArray()) {
        child = &current_->at(static_cast<std::size_t>(index_));
    } else {
        if (!name) throw Error(std::string(op) + "() current container is an object, so members must be named");
        child = &current_->at(name);
    }
    // The kind of a restored container is checked at its first use, not here.
    if (count && mode_ != Mode::Save && child->kind() == JSONValue::kArray) *count = child->size();
    stack_.push_back({current_, index_ + 1});
    current_ = child;
    index_ = 0;
}

// The stack is popped before any check raises, so a caller that catches the
// error is left at the enclosing container.
void JSONSerializationBase::endContainer(const char* op, const char* name, bool isArray) {
    const std::string call = std::string(op) + "(" + quoted(name) + ")";
    if (stack_.empty()) throw Error(call + " has no open container to close");
    JSONValue* closed = current_;
    const uint64_t consumed = index_;
    current_ = stack_.back().container;
    index_ = stack_.back().index;
    stack_.pop_back();

    if (isArray && mode_ != Mode::Save) {
        const std::size_t size = closed->size();
        if (size != consumed)
            throw Error(call + " called before all elements were consumed. " + std::to_string(consumed) +
                        "items consumed but array has " + std::to_string(size) + " elements");
    }
    if (inArray()) {
        if (name) throw Error(call + " current container is an array, so cannot have named members");
    } else if (!name) {
        throw Error(std::string(op) + "() current container is an object, so members must be named");
    }
    // Checked inside arrays too, where no name would reveal an unbalanced close.
    if (closed->kind() != (isArray ? JSONValue::kArray : JSONValue::kObject))
        throw Error(call + (isArray ? " current item is an object not an array" : " current item is an array not an object"));
    if (!inArray() && &current_->at(name) != closed)
        throw Error(call + " does not match current " + (isArray ? "array" : "object"));
}

}  // namespace cp
