#include "in_process.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace reference {
namespace {

class memory_file {
 public:
  explicit memory_file(std::string_view contents) : fd_(::memfd_create("bitmaptext", 0)) {
    if (fd_ < 0) throw std::runtime_error("memfd_create failed");
    std::size_t done = 0;
    while (done < contents.size()) {
      const ssize_t n = ::write(fd_, contents.data() + done, contents.size() - done);
      if (n <= 0) throw std::runtime_error("cannot fill a memory file");
      done += static_cast<std::size_t>(n);
    }
    ::lseek(fd_, 0, SEEK_SET);
  }
  ~memory_file() { ::close(fd_); }
  memory_file(const memory_file&) = delete;
  memory_file& operator=(const memory_file&) = delete;

  int fd() const { return fd_; }
  std::string contents() const {
    std::string all(static_cast<std::size_t>(::lseek(fd_, 0, SEEK_END)), '\0');
    if (::pread(fd_, all.data(), all.size(), 0) != static_cast<ssize_t>(all.size())) {
      throw std::runtime_error("cannot read a memory file back");
    }
    return all;
  }

 private:
  int fd_;
};

template <class Conversion>
outcome run(Conversion conversion, std::string_view input, bitmaptext::io_sizes sizes) {
  memory_file in(input), out("");
  const bitmaptext::conversion_result result = conversion(in.fd(), out.fd(), sizes);
  return {out.contents(), result.ok()};
}

}  // namespace

outcome decode_in_process(std::string_view stream, bitmaptext::io_sizes sizes) {
  return run(bitmaptext::decode_bitmap, stream, sizes);
}

outcome encode_in_process(std::string_view text, bitmaptext::io_sizes sizes) {
  return run(bitmaptext::encode_text, text, sizes);
}

std::size_t decoded_size_bound(std::string_view stream) {
  if (stream.size() < 16) return 0;
  auto word = [&](std::size_t i) {
    return static_cast<std::size_t>(static_cast<unsigned char>(stream[2 * i]) << 8 |
                                    static_cast<unsigned char>(stream[2 * i + 1]));
  };
  return 48 + word(1) * (8 * word(2) + 1);
}

std::size_t encoded_size_bound(std::string_view text) {
  const std::string first(text.substr(0, text.find('\n')));
  long values[8] = {};
  const char* p = first.c_str();
  for (long& value : values) {
    char* end = nullptr;
    value = std::strtol(p, &end, 10);
    if (end == p) break;
    p = end;
  }
  if (values[1] <= 0 || values[2] <= 0) return 16;
  return 16 + static_cast<std::size_t>(values[1]) * static_cast<std::size_t>(values[2]);
}

}  // namespace reference
