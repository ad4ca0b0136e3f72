#pragma once
// Tests write their logs into a fresh temporary directory, made current for the test.

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

class LogDirectory : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/dovilogXXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(dir_);
    }

    static std::string readFile(const std::string& name) {
        std::ifstream file(name);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    static std::vector<std::string> lines(const std::string& text) {
        std::vector<std::string> out;
        std::stringstream in(text);
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    }
    // The file is one complete document.
    static ::testing::AssertionResult parses(const std::string& name) {
        pugi::xml_document document;
        const pugi::xml_parse_result result = document.load_file(name.c_str());
        if (result)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << result.description() << " at " << result.offset << " in\n"
                                             << readFile(name);
    }
    static std::string logFile(const std::string& logName) {
        return logName + "-" + std::to_string(::getpid()) + ".xml";
    }

    std::filesystem::path dir_;
    std::filesystem::path previous_;
};
