#pragma once
// Shared by the skeleton tests: the arm fixture, a log capture and search paths on the test data.
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "skeleton/SkeletonCache.h"
#include "skeleton/SkeletonJson.h"

namespace sktest {

inline std::string readFixture(const std::string& name) {
    std::ifstream in(std::string(QM_TEST_DATA) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The arm fixture: root > arm (x 16) > hand (x 10, scale 2); slots body, hand, badge.
inline std::shared_ptr<const qe::SkeletonData> armData() {
    static const auto data =
        std::make_shared<const qe::SkeletonData>(qe::parseSkeletonJson(readFixture("skeleton_arm.json"), "arm"));
    return data;
}

// Collects every log line while alive.
struct LogCapture {
    std::vector<std::string> lines;
    LogCapture() {
        qe::setLogSink([this](qe::LogLevel, const std::string& line) { lines.push_back(line); });
    }
    ~LogCapture() { qe::setLogSink(nullptr); }
    int countContaining(const std::string& a, const std::string& b = "") const {
        int n = 0;
        for (const std::string& l : lines) n += l.find(a) != std::string::npos && l.find(b) != std::string::npos;
        return n;
    }
};

// Test data as the resource root and an empty skeleton cache.
inline void useTestData() {
    qe::FileUtils::getInstance().clearSearchPaths();
    qe::FileUtils::getInstance().setResourceRoot(std::string(QM_TEST_DATA) + "/");
    qe::SkeletonCache::getInstance().clear();
}

}  // namespace sktest
