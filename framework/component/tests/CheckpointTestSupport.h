#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/component/BaseCheckpoint.h"
#include "framework/component/EventSource.h"
#include "framework/component/JSONWriter.h"
#include "framework/component/tests/JSONTestSupport.h"

namespace cptest {

// A fresh checkpoint directory, removed with its files.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "ckpt-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

    std::string read(const std::string& name) const {
        std::ifstream in(file(name), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(file(name), std::ios::binary) << text;
    }
    // Parses a stream file, lets edit change the document and writes it back.
    template <typename Edit>
    void editJSON(const std::string& name, Edit edit) const {
        jsontest::Parsed parsed = jsontest::parseString(read(name));
        if (!parsed.ok) throw std::runtime_error(name + " is not JSON: " + parsed.errors);
        edit(parsed.value);
        std::ostringstream out;
        zt::JSONCheckpointWriter().write(out, parsed.value);
        write(name, out.str());
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(file(name)); }
    std::vector<std::string> names() const {
        std::vector<std::string> all;
        for (const auto& entry : std::filesystem::directory_iterator(path_)) all.push_back(entry.path().filename().string());
        return all;
    }

private:
    std::string path_;
};

// Every event of the sources it is attached to: the source's name, then its field values.
struct EventLog : zt::EventSourceBase::Consumer {
    std::vector<std::string> events;
    std::vector<std::string> messages;
    void onEvent(const zt::EventSourceBase& source, const std::vector<std::string>& values) override {
        events.push_back(source.getName());
        if (!values.empty()) messages.push_back(values.front());
    }
    void attachAll(cp::BaseCheckpoint& checkpoint) {
        for (zt::EventSourceBase* s : std::initializer_list<zt::EventSourceBase*>{
                 &checkpoint.saveStartSource(), &checkpoint.saveEndSource(), &checkpoint.restoreStartSource(),
                 &checkpoint.restoreEndSource(), &checkpoint.messageSource()})
            s->addConsumer(this);
    }
};

}  // namespace cptest
