// SPDX-License-Identifier: MIT
// Runs a built program as a user would: bytes on standard input, then its standard output,
// standard error and how it ended.
#pragma once

#include <string>

namespace e2e {

enum class input_kind { file, pipe };

struct run_options {
  input_kind input = input_kind::file;
  // Standard input opened from this path instead of the given bytes (a directory, say).
  const char* input_path = nullptr;
  // Standard output opened on this path (such as /dev/full) instead of being captured.
  const char* output_path = nullptr;
  bool close_output = false;
  // A limit on the program's address space (RLIMIT_AS), in bytes; 0 for none.
  unsigned long address_space = 0;
};

struct run_result {
  std::string out;
  std::string err;
  int status = -1;  // the exit status, or -1 when a signal ended the program
  int signal = 0;
};

run_result run(const std::string& program, const std::string& input, const run_options& = {});

// The programs under test, as command lines for the shell: their paths, behind the emulator
// when a cross build's programs run on another processor.
const std::string& bitmap2txt();
const std::string& txt2bitmap();
const std::string& bitmaptext();
// Any other program of the build, as such a command line.
std::string program_command(const char* path);

// Replaces this (child) process with the program that `command` (from the two above) names.
[[noreturn]] void exec_program(const std::string& command);

// A file that disappears with the object.
class temp_file {
 public:
  explicit temp_file(const std::string& contents = "");
  ~temp_file();
  temp_file(const temp_file&) = delete;
  temp_file& operator=(const temp_file&) = delete;
  const std::string& path() const { return path_; }
  std::string contents() const;

 private:
  std::string path_;
};

// A complete stream of pseudo-random rows, its other words zero.
std::string random_stream(unsigned clear_width, unsigned row_count, unsigned row_bytes);

// A font of `count` such glyphs, 8 pixels wide and `rows` high, each its own stream.
std::string random_font(unsigned count, unsigned rows);

// Bytes written as hexadecimal pairs, spaces allowed: "00 10 A5".
std::string from_hex(const std::string& hex);
std::string to_hex(const std::string& bytes);

}  // namespace e2e
