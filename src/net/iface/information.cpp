#include "net/iface/information.h"

#include <array>
#include <span>
#include <string>

#include "log/info_center.h"
#include "os/kernel/assert.h"

namespace yrn {
namespace {

constexpr uint32_t kNotSent = 1;

struct Shape {
  size_t strings;
  size_t numbers;
};

Shape shape_of(IfInfoForm form) {
  static constexpr std::array<Shape, 8> kShapes{
      {{0, 0}, {1, 0}, {2, 0}, {1, 1}, {2, 1}, {3, 2}, {0, 1}, {0, 2}}};
  const size_t row = static_cast<size_t>(form) - 1;
  return VOS_Assert_X(row < kShapes.size()) ? kShapes.at(row) : Shape{};
}

}  // namespace

uint32_t IF_IcLog(uint32_t info_id, std::initializer_list<std::string_view> strings,
                  uint32_t first_number, uint32_t second_number, IfInfoForm form) {
  const Shape shape = shape_of(form);
  if (strings.size() < shape.strings) return kNotSent;

  // An item for which memory runs out becomes empty and stays so.
  InfoItem item = IC_CreateInfo();
  for (const std::string_view text : std::span(strings.begin(), shape.strings)) {
    IC_AddInfoParam(item, InfoType::kString, text.size(), std::string(text).c_str());
  }
  const std::array numbers{first_number, second_number};
  for (const uint32_t& number : std::span(numbers).first(shape.numbers)) {
    IC_AddInfoParam(item, InfoType::kUlong, sizeof number, &number);
  }
  if (!item) return kNotSent;
  IC_SendInfo(info_id, std::move(item));
  return 0;
}

}  // namespace yrn
