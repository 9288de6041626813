// SPDX-License-Identifier: MIT
#include "run_program.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace e2e {

// Feeds bytes to a program in a child process and collects what it wrote and how it ended. The
// input comes from a temporary file or a pipe, and the child puts its descriptors in place of the
// standard ones before it becomes the program. The parent reads the captured output only after the
// child has ended, and the temporary files go when their objects do. The rest builds command lines
// and repeatable test data.
temp_file::temp_file(const std::string& contents) {
  const char* dir = std::getenv("TMPDIR");
  std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/bitmaptext-test-XXXXXX";
  // mkstemp replaces the X's in place, so `pattern` holds the real path only after this call.
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  std::size_t done = 0;
  while (done < contents.size()) {
    const ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
    if (n <= 0) throw std::runtime_error("cannot write a temporary file");
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  path_ = pattern;
}

temp_file::~temp_file() {
  ::unlink(path_.c_str());
}

std::string temp_file::contents() const {
  std::ifstream in(path_, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

run_result run(const std::string& program, const std::string& input, const run_options& options) {
  temp_file in_file(options.input == input_kind::file ? input : "");
  temp_file out_file, err_file;
  int feed[2] = {-1, -1};
  if (options.input == input_kind::pipe && ::pipe(feed) != 0) throw std::runtime_error("pipe");

  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    // An ignored signal stays ignored across fork and exec, and an earlier piped run leaves
    // SIGPIPE ignored in the parent.
    std::signal(SIGPIPE, SIG_DFL);
    int in_fd = -1;
    if (options.input_path != nullptr) {
      in_fd = ::open(options.input_path, O_RDONLY);
    } else if (options.input == input_kind::pipe) {
      // The child must drop its copy of the write end, or it would never see the end of its input.
      in_fd = feed[0];
      ::close(feed[1]);
    } else {
      in_fd = ::open(in_file.path().c_str(), O_RDONLY);
    }
    // Without O_CREAT, an `output_path` must already exist.
    const int out_fd = ::open(options.output_path ? options.output_path : out_file.path().c_str(),
                              O_WRONLY | O_TRUNC);
    const int err_fd = ::open(err_file.path().c_str(), O_WRONLY | O_TRUNC);
    // _exit runs no destructors, so the child does not unlink the files the parent still needs.
    // 125 marks a failed open, 126 a failed exec.
    if (in_fd < 0 || out_fd < 0 || err_fd < 0) ::_exit(125);
    ::dup2(in_fd, 0);
    ::dup2(out_fd, 1);
    ::dup2(err_fd, 2);
    if (options.close_output) ::close(1);
    if (options.address_space != 0) {
      const rlimit limit = {options.address_space, options.address_space};
      ::setrlimit(RLIMIT_AS, &limit);
    }
    exec_program(program);
  }
  if (options.input == input_kind::pipe) {
    ::close(feed[0]);
    // The program may stop reading early; a broken pipe here is not the test's failure.
    std::signal(SIGPIPE, SIG_IGN);
    std::size_t done = 0;
    // Output goes to files, not pipes, so the child cannot block on it while the parent is still
    // writing here.
    while (done < input.size()) {
      const ssize_t n = ::write(feed[1], input.data() + done, input.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::close(feed[1]);
  }
  int wait_status = 0;
  ::waitpid(child, &wait_status, 0);
  run_result result;
  result.out = out_file.contents();
  result.err = err_file.contents();
  if (WIFEXITED(wait_status)) result.status = WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) result.signal = WTERMSIG(wait_status);
  return result;
}

#ifdef BITMAPTEXT_EMULATOR
// Joins adjacent string literals, so `path` must be a literal; an empty one gives just the prefix.
#define EMULATED(path) BITMAPTEXT_EMULATOR " " path
#else
#define EMULATED(path) path
#endif

std::string program_command(const char* path) {
  return std::string(EMULATED("")) + path;
}

const std::string& bitmap2txt() {
  static const std::string command = EMULATED(BITMAP2TXT_PATH);
  return command;
}

const std::string& txt2bitmap() {
  static const std::string command = EMULATED(TXT2BITMAP_PATH);
  return command;
}

const std::string& bitmaptext() {
  static const std::string command = EMULATED(BITMAPTEXT_PATH);
  return command;
}

void exec_program(const std::string& command) {
  // The words of the command line; no path here holds a space.
  std::vector<std::string> words;
  std::istringstream in(command);
  for (std::string word; in >> word;) words.push_back(word);
  std::vector<char*> argv;
  // These pointers reach into `words`, which must not grow from here on.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  ::execvp(argv[0], argv.data());
  ::_exit(126);
}

std::string random_font(unsigned count, unsigned rows) {
  std::string all;
  for (unsigned n = 0; n < count; ++n) all += random_stream(8, rows, 1);
  return all;
}

std::string random_stream(unsigned clear_width, unsigned row_count, unsigned row_bytes) {
  std::string stream(16, '\0');
  const unsigned words[3] = {clear_width, row_count, row_bytes};
  for (std::size_t i = 0; i < 3; ++i) {
    // High byte first, low 16 bits only: 300 becomes 01 2C.
    stream[2 * i] = static_cast<char>(words[i] >> 8);
    stream[2 * i + 1] = static_cast<char>(words[i]);
  }
  const std::size_t body = std::size_t{row_count} * row_bytes;
  // Depends on `i` alone, so equal arguments give equal streams: the first bytes are 00 and BB.
  for (std::size_t i = 0; i < body; ++i) stream += static_cast<char>(i * 2654435761U >> 13);
  return stream;
}

std::string from_hex(const std::string& hex) {
  std::string bytes;
  std::istringstream in(hex);
  // Whitespace separates the pairs: "00 10" gives two bytes, "0010" only one.
  std::string pair;
  while (in >> pair) bytes += static_cast<char>(std::stoi(pair, nullptr, 16));
  return bytes;
}

std::string to_hex(const std::string& bytes) {
  std::string hex;
  char pair[4];
  for (char c : bytes) {
    // Without this, a negative char would print as FFFFFFxx.
    const auto b = static_cast<unsigned char>(c);
    std::snprintf(pair, sizeof pair, hex.empty() ? "%02X" : " %02X", b);
    hex += pair;
  }
  return hex;
}

}  // namespace e2e
