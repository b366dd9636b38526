#include "tunnel/link/output_buffer.h"

#include <new>
#include <utility>

#include "os/memory/allocate.h"

namespace yrn {

void CSWM_FreeOutputIOBuf(OutputIOBuf* buffer) { VOS_Free_X(buffer); }

OutputIOBufPtr make_output_buffer(size_t length, Placement placement) {
  void* const block = VOS_Malloc_X(kMemCmtm, sizeof(OutputIOBuf) + length);
  if (block == nullptr) return nullptr;
  return OutputIOBufPtr{
      new (block) OutputIOBuf{.length = static_cast<uint32_t>(length), .placement = placement}};
}

OutputIOBufPtr copy_into_output_buffer(ByteView bytes, Placement placement) {
  OutputIOBufPtr buffer = make_output_buffer(bytes.size(), placement);
  if (buffer) std::ranges::copy(bytes, buffer->data().begin());
  return buffer;
}

OutputRun::~OutputRun() {
  while (!empty()) pop();
}

OutputIOBufPtr OutputRun::pop() {
  if (empty()) return nullptr;
  return OutputIOBufPtr{std::exchange(head_, head_->next)};
}

void SpentOutput::add(OutputIOBufPtr buffer) {
  if (count_ == blocks_.size()) free_all();
  blocks_[count_++] = buffer.release();
}

void SpentOutput::free_all() { free_blocks(std::span(blocks_).first(std::exchange(count_, 0))); }

OutputQueue::~OutputQueue() {
  while (!empty()) pop();
}

const OutputIOBuf* OutputQueue::first_of_rest() const {
  const OutputIOBuf* const before = last_sparse_ != nullptr ? last_sparse_ : last_front_;
  return before != nullptr ? before->next : head_;
}

void OutputQueue::push(OutputIOBufPtr buffer, bool sparse) {
  OutputIOBuf* const added = buffer.release();
  // Only what waits in the rest is overtaken, and once the lead is used up it is owed a turn.
  if (first_of_rest() == nullptr) {
    sparse_lead_ = 0;
  } else if (sparse && added->placement == Placement::kBack) {
    sparse = sparse_lead_ < kSparseLead;
    if (sparse) sparse_lead_ += added->length;
  }
  OutputIOBuf* before = tail_;
  if (added->placement == Placement::kFront) {
    before = std::exchange(last_front_, added);
  } else if (sparse) {
    before = std::exchange(last_sparse_, added);
    if (before == nullptr) before = last_front_;
  }
  added->next = std::exchange(before != nullptr ? before->next : head_, added);
  if (added->next == nullptr) tail_ = added;
}

// A buffer leaves from the head, so the bands before its own are empty once it is their last, and
// it is one of the rest when they are empty already.
void OutputQueue::forget_band(const OutputIOBuf* leaving) {
  if (last_front_ == nullptr && last_sparse_ == nullptr) sparse_lead_ = 0;
  if (leaving == last_front_) last_front_ = nullptr;
  if (leaving == last_sparse_) last_sparse_ = nullptr;
}

size_t OutputQueue::take(OutputRun& run, size_t bytes) {
  OutputIOBuf** end = &run.head_;
  while (*end != nullptr) end = &(*end)->next;
  size_t taken = 0;
  for (; head_ != nullptr && (taken == 0 || taken < bytes);) {
    OutputIOBuf* const buffer = std::exchange(head_, head_->next);
    forget_band(buffer);
    buffer->next = nullptr;
    *end = buffer;
    end = &buffer->next;
    taken += buffer->length;
  }
  if (empty()) tail_ = nullptr;
  return taken;
}

OutputIOBufPtr OutputQueue::pop() {
  if (empty()) return nullptr;
  OutputIOBufPtr taken{std::exchange(head_, head_->next)};
  forget_band(taken.get());
  if (empty()) tail_ = nullptr;
  return taken;
}

}  // namespace yrn
