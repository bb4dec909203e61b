// Fixture for tests that run the built dfy in a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/run_dfy.h"
#include "support/test_image.h"

namespace dfy::test {

class DfyTest : public ::testing::Test {
 protected:
  DfyTest();
  ~DfyTest() override;

  // Runs dfy in the test's folder; the reproduction command goes into the
  // failure message of every assertion that follows.
  RunResult run(const std::vector<std::string>& args,
                const RunOptions& options = {});
  // The same for dfy-mkdisk.
  RunResult run_mkdisk(const std::vector<std::string>& args,
                       const RunOptions& options = {});

  std::filesystem::path path(const std::string& name) const {
    return dir / name;
  }
  void save(const TestImage& image, const std::string& name = "disk.dsk") {
    image.save(path(name));
  }
  // Saves the disk as a file of `format` (volume 254 in its fields).
  void save(const TestImage& image, const std::string& name,
            const FormatRow* format) {
    image.save(path(name), format);
  }
  Bytes file(const std::string& name) const { return read_file(path(name)); }
  void put(const std::string& name, const Bytes& content) const {
    write_file(path(name), content);
  }

  std::filesystem::path dir;

 private:
  std::unique_ptr<::testing::ScopedTrace> trace_;
};

// Expects a run's three results at once.
void expect_run(const RunResult& result, int status, const std::string& out,
                const std::string& err);

// The slice of an image's bytes that one sector holds.
Bytes sector_of(const Bytes& image, int track, int sector);

}  // namespace dfy::test
