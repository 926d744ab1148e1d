/*
 * The two indexes split the ownership: only Write moves write_ and only Read moves read_. Each one
 * publishes its index with a release store, and the other side reads it with an acquire load.
 * Equal indexes mean the ring is empty.
 */
#pragma once
// Single-producer single-consumer byte FIFO of fixed capacity: the audio thread writes without locks
// or allocation, another thread reads. Write() takes what fits and returns the count written.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

class ByteRing {
 public:
  // One slot always stays unused, so a full ring has write one behind read and cannot be mistaken
  // for an empty one. A capacity of 4 gives 5 slots, of which 4 can hold bytes.
  explicit ByteRing(std::size_t capacity) : buffer_(capacity + 1) {}

  std::size_t Capacity() const { return buffer_.size() - 1; }

  std::size_t Available() const {
    const std::size_t w = write_.load(std::memory_order_acquire);
    const std::size_t r = read_.load(std::memory_order_acquire);
    return w >= r ? w - r : buffer_.size() - r + w;
  }

  std::size_t Write(const std::uint8_t* data, std::size_t bytes) {
    const std::size_t w = write_.load(std::memory_order_relaxed);
    const std::size_t r = read_.load(std::memory_order_acquire);
    const std::size_t size = buffer_.size();
    // For example, with size 5, r 1 and w 3, (1 + 5 - 3 - 1) % 5 = 2 bytes are free. Adding size
    // keeps the unsigned sum from going below zero.
    const std::size_t free_bytes = (r + size - w - 1) % size;
    if (bytes > free_bytes) bytes = free_bytes;
    // A span that runs past the end is copied in two parts; when it does not wrap, the second
    // memcpy copies zero bytes.
    const std::size_t first = std::min(bytes, size - w);
    std::memcpy(buffer_.data() + w, data, first);
    std::memcpy(buffer_.data(), data + first, bytes - first);
    write_.store((w + bytes) % size, std::memory_order_release);
    return bytes;
  }

  std::size_t Read(std::uint8_t* data, std::size_t bytes) {
    const std::size_t r = read_.load(std::memory_order_relaxed);
    const std::size_t w = write_.load(std::memory_order_acquire);
    const std::size_t size = buffer_.size();
    const std::size_t used = w >= r ? w - r : size - r + w;
    if (bytes > used) bytes = used;
    const std::size_t first = std::min(bytes, size - r);
    std::memcpy(data, buffer_.data() + r, first);
    std::memcpy(data + first, buffer_.data(), bytes - first);
    // The release store lets the writer reuse these slots only after the copy out has finished.
    read_.store((r + bytes) % size, std::memory_order_release);
    return bytes;
  }

  // Only while the producer is quiet.
  void Clear() { read_.store(write_.load(std::memory_order_acquire), std::memory_order_release); }

 private:
  std::vector<std::uint8_t> buffer_;
  std::atomic<std::size_t> write_{0};
  std::atomic<std::size_t> read_{0};
};
