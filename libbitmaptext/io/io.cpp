// SPDX-License-Identifier: MIT
#include "io/io.hpp"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

namespace bitmaptext {

// Offsets past 2 GiB, in files and on block devices, must not fail or wrap: the build asks
// for 64-bit file offsets on 32-bit systems too.

namespace {

bool would_block(int error) {
  return error == EAGAIN || error == EWOULDBLOCK;
}

// Waits until a non-blocking descriptor is ready for `events`; the errno, or 0.
int wait_until_ready(int fd, short events) {
  pollfd ready = {fd, events, 0};
  for (;;) {
    if (::poll(&ready, 1, -1) >= 0) return 0;  // POLLERR and POLLHUP: the retry tells what
    if (errno != EINTR) return errno;
  }
}

}  // namespace

int write_all(int fd, const void* data, std::size_t n, write_function write_call) {
  if (write_call == nullptr) write_call = ::write;
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    const ssize_t written = write_call(fd, p, n);
    if (written < 0) {
      const int error = errno;
      if (error == EINTR) continue;
      if (!would_block(error)) return error;
      if (const int failed = wait_until_ready(fd, POLLOUT)) return failed;
      continue;
    }
    if (written == 0) return EIO;  // a device that takes nothing would otherwise spin here
    p += written;
    n -= static_cast<std::size_t>(written);
  }
  return 0;
}

read_result read_some(int fd, void* buffer, std::size_t n, read_function read_call) {
  if (read_call == nullptr) read_call = ::read;
  for (;;) {
    const ssize_t got = read_call(fd, buffer, n);
    if (got >= 0) return {static_cast<std::size_t>(got), 0};
    const int error = errno;
    if (error == EINTR) continue;
    if (!would_block(error)) return {0, error};
    if (const int failed = wait_until_ready(fd, POLLIN)) return {0, failed};
  }
}

read_result read_at(int fd, void* buffer, std::size_t n, std::uint64_t offset) {
  for (;;) {
    const ssize_t got = ::pread(fd, buffer, n, static_cast<off_t>(offset));
    if (got >= 0) return {static_cast<std::size_t>(got), 0};
    if (errno != EINTR) return {0, errno};
  }
}

std::uint64_t file_offset(int fd) {
  const off_t offset = ::lseek(fd, 0, SEEK_CUR);
  return offset > 0 ? static_cast<std::uint64_t>(offset) : 0;
}

aligned_buffer::aligned_buffer(std::size_t size)
    : storage_(new char[size + 2 * copy_alignment]),
      data_(storage_.get() +
            (copy_alignment - reinterpret_cast<std::uintptr_t>(storage_.get()) % copy_alignment)) {}

output_stream::output_stream(int fd, std::size_t capacity, write_function write_call)
    : fd_(fd),
      write_call_(write_call),
      capacity_(capacity),
      buffer_(new char[capacity]),
      data_(buffer_.get()) {}

output_stream::output_stream(std::size_t limit)
    : fd_(-1),
      write_call_(nullptr),
      capacity_(std::min(limit, std::size_t{1} << 17)),
      in_memory_(true),
      held_limit_(limit),
      data_(nullptr) {
  // Held output starts small and grows without copying; where even that fails, it takes
  // the usual buffer and holds no more than that.
  if (held_memory_.grow(capacity_)) {
    data_ = held_memory_.data();
  } else {
    buffer_.reset(new char[capacity_]);
    data_ = buffer_.get();
  }
}

char* output_stream::make_room(std::size_t n) {
  if (room() < n && checking_ != nullptr) {
    pass_blocks(false);
  } else if (room() < n && !in_memory_) {
    flush();
  } else if (room() < n && recording_ != nullptr && (overflowed_ || !hold_more(n))) {
    // Held output is summed from where it goes past its limit.
    overflowed_ = true;
    pass_blocks(false);
  } else if (room() < n && !hold_more(n)) {
    // Held output that would pass its limit is dropped, and so is all that follows.
    overflowed_ = true;
    used_ = 0;
  }
  if (failed()) used_ = 0;  // what follows a failed write is dropped
  return data_ + used_;
}

bool output_stream::hold_more(std::size_t n) {
  if (overflowed_ || n > held_limit_ - used_ || data_ != held_memory_.data()) return false;
  const std::size_t grown = std::min(held_limit_, std::max(2 * capacity_, used_ + n));
  if (!held_memory_.grow(grown)) return false;
  data_ = held_memory_.data();
  capacity_ = grown;
  return true;
}

void output_stream::write(const void* data, std::size_t n) {
  const char* p = static_cast<const char*>(data);
  // Blocks summed or checked may leave part of one in the buffer.
  const std::size_t most =
      recording_ != nullptr || checking_ != nullptr ? capacity_ - output_sums::block : capacity_;
  while (n > 0) {
    const std::size_t part = n < most ? n : most;
    std::memcpy(reserve(part), p, part);
    commit(part);
    p += part;
    n -= part;
  }
}

void output_stream::pass_blocks(bool last) {
  constexpr std::size_t block = output_sums::block;
  std::size_t done = 0;
  for (; !failed() && (last ? done < used_ : used_ - done >= block); done += block) {
    const std::size_t n = std::min(block, used_ - done);
    if (recording_ != nullptr) {
      recording_->add(data_ + done, n);
    } else if (!checking_->matches(blocks_done_, data_ + done, n, last && done + n == used_)) {
      differs_ = true;
      error_ = EIO;  // stops the conversion; differs() tells why
    } else {
      error_ = write_all(fd_, data_ + done, n, write_call_);
    }
    ++blocks_done_;
  }
  if (last && !failed() && checking_ != nullptr && blocks_done_ != checking_->blocks()) {
    differs_ = true;  // the output ends before the one summed
    error_ = EIO;
  }
  if (failed() || done > used_) done = used_;
  std::memmove(data_, data_ + done, used_ - done);
  used_ -= done;
}

void output_stream::end_sums() {
  if (recording_ != nullptr && overflowed_) pass_blocks(true);
}

bool output_stream::flush() {
  if (checking_ != nullptr) {
    pass_blocks(true);
    return !failed();
  }
  if (in_memory_) return true;  // held until the caller takes it
  if (!failed() && used_ > 0) error_ = write_all(fd_, data_, used_, write_call_);
  used_ = 0;
  return !failed();
}

}  // namespace bitmaptext
