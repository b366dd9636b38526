#include "http/client/heap_text.h"

#include "http/client/log.h"

namespace yrn {

HeapText HTTP_strdup(const char* text) {
  const HttpTrace trace;
  if (!text) {
    HTTP_ERROR("NULL == str !");
    return nullptr;
  }
  return HTTP_memdup(text);
}

HeapText HTTP_memdup(std::string_view bytes) {
  const HttpTrace trace;
  HeapText copy(static_cast<char*>(std::calloc(bytes.size() + 1, 1)));
  if (!copy) {
    HTTP_ERROR("malloc failed!!!");
    return nullptr;
  }
  bytes.copy(copy.get(), bytes.size());
  return copy;
}

}  // namespace yrn
