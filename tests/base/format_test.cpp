/*
 * Pins down the exact output of two formatters that differ from standard C and from each other.
 * The full dialect is reached through VOS_sprintf, VOS_nsprintf, VOS_MiniVsprintf and format_text,
 * the small one through VOS_MiniPutcFormat, which hands its output to a callback. Thin helpers
 * turn each call into a string, so that most tests are tables of format, value and expected text.
 */
#include "base/format.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>

#include "base/putc_format.h"

namespace yrn {
namespace {

// Also checks that the returned length equals that of the text, so a format whose output holds a
// zero byte cannot go through here.
template <typename... Args>
std::string dialect(const char* format, Args... arguments) {
  char text[512];
  const int32_t length = VOS_sprintf(text, format, arguments...);
  EXPECT_EQ(length, std::strlen(text)) << format;
  return text;
}

template <typename Value>
struct Case {
  const char* format;
  Value value;
  const char* text;
};

// All rows of one call share a value type, because the value travels through a variable argument
// list and must have the type that the conversion reads.
template <typename Value>
void expect_all(std::initializer_list<Case<Value>> cases) {
  for (const auto& c : cases) EXPECT_EQ(dialect(c.format, c.value), c.text) << c.format;
}

// The vector starts out zeroed, so the text is terminated wherever the output stops.
std::string by_character(const char* format, ...) {
  std::vector<char> text(kPutcBufferSize);
  uint32_t position = 0;
  va_list arguments;
  va_start(arguments, format);
  VOS_MiniPutcFormat(format, VOS_MiniPutcToBuffer, position, arguments, text.data());
  va_end(arguments);
  return text.data();
}

// Gives VOS_MiniVsprintf, which takes a va_list, an ordinary argument list. Its result is passed
// on unchecked, since it may exceed the buffer.
int32_t bounded_dialect(std::span<char> buffer, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int32_t length = VOS_MiniVsprintf(buffer, format, arguments);
  va_end(arguments);
  return length;
}

TEST(Dialect, PrintsIntegersAndDates) {
  // Departures from C to keep: %llu still reads 32 bits, so -1 gives 4294967295; %+u shows a plus;
  // zeros pad characters too. An unknown conversion prints its letter and a lone % at the end
  // prints nothing, hence "%yI64d". A precision cancels zero padding: %06.3d of 7 is three blanks
  // and 007.
  expect_all<int>({{"%.3d", -5, "-05"},
                   {"%05d", -42, "-0042"},
                   {"%-05d|", 42, "42   |"},
                   {"%06.3d", 7, "   007"},
                   {"%+ d", 5, "+5"},
                   {"% d", 5, " 5"},
                   {"%+u", 5, "5"},
                   {"%ld", INT32_MIN, "-2147483648"},
                   {"%llu", -1, "4294967295"},
                   {"%hd", 65535, "-1"},
                   {"%hu", 65541, "5"},
                   {"%#X", 255, "0XFF"},
                   {"%#x", 0, "0"},
                   {"%#.4x", 31, "0x1f"},
                   {"%#o", 8, "010"},
                   {"%3.0d", 0, "   "},
                   {"%03c", 'x', "00x"},
                   {"%5%%y%I64d%", 0, "%yI64d"},
                   {"%T", 1000000000, "2001/09/09 01:46:40"},
                   {"%12t", 31536000, "  1971/01/01"}});
  // A negative width means left-justified in 3 columns. A negative precision counts as none; a
  // precision of 0 would print no digit for the value 0.
  EXPECT_EQ(dialect("%*d|%.*d", -3, 1, -1, 0), "1  |0");
  EXPECT_EQ(dialect("%p", uintptr_t{0x7F0000001A2B}), "7f0000001a2b");
}

TEST(Dialect, PrintsStringsAndCounts) {
  expect_all<const char*>({{"%s", nullptr, "(null)"},
                           {"%5s", "ab", "   ab"},
                           {"%-5s|", "ab", "ab   |"},
                           {"%05s", "ab", "000ab"}});
  // The precision has to bound the read as well as the output, for no terminator follows the two
  // characters. %n then stores 2 and prints nothing.
  const std::vector<char> unterminated = {'a', 'b'};
  uint32_t count = 0;
  EXPECT_EQ(dialect("%.2s%n!", unterminated.data(), &count), "ab!");
  EXPECT_EQ(count, 2);
  EXPECT_EQ(VOS_sprintf(nullptr, "x"), -1);
}

TEST(Dialect, PrintsFloats) {
  // Without a precision %f prints 7 decimals and %lf 16. Halves round up in size, so 2.5 gives 3,
  // and a carry may add a digit or raise the exponent: 0.00999 becomes 1.0E-02. A negative value
  // that rounds to zero loses its sign.
  expect_all<double>({{"%f", 1.5, "1.5000000"},
                      {"%lf", 1.5, "1.5000000000000000"},
                      {"%.0f", 2.5, "3"},
                      {"%.2f", 9.9999999, "10.00"},
                      {"%.3f", -0.0004, "0.000"},
                      {"%08.2f", -1.25, "-0001.25"},
                      {"%e", 12345.678, "1.2345678e+04"},
                      {"%.1E", 0.00999, "1.0E-02"},
                      {"%.1e", 0, "0.0e+00"},
                      {"%.1e", 1.5e123, "1.5e+123"},
                      {"%.41e", 1, "1.00000000000000000000000000000000000000000e+00"},
                      {"%g", 100000.0, "100000"},
                      {"%g", 0.00001, "1e-05"},
                      {"%g", 123.456, "123.456"},
                      {"%.2g", 0.001234, "0.0012"},
                      {"%.2G", 1234, "1.2E+03"},
                      {"%#.4g", 2, "2.000"},
                      {"%f", -INFINITY, "-inf"},
                      {"%g", NAN, "nan"}});
  // The largest double has 309 digits before the point; with the point and 39 decimals that makes
  // 349 characters, within the helper's 512.
  EXPECT_EQ(dialect("%.39f", DBL_MAX).size(), 309 + 1 + 39);
  EXPECT_EQ(dialect("%.0e", DBL_TRUE_MIN), "5e-324");
}

TEST(Format, BoundedCallsCutAndTerminate) {
  std::vector<char> text(4, '#');
  // With a size of 0 not even a terminator may be written, so the '#' stays.
  EXPECT_EQ(VOS_nsprintf(text.data(), 0, "x"), -1);
  EXPECT_EQ(text[0], '#');
  EXPECT_EQ(VOS_nsprintf(text.data(), text.size(), "%d", 123), 3);
  // Four bytes hold three digits and the terminator: the text is cut to 456 and the result is -1,
  // not the length.
  EXPECT_EQ(VOS_nsprintf(text.data(), text.size(), "%d", 4567), -1);
  EXPECT_STREQ(text.data(), "456");
  // VOS_MiniVsprintf reports a cut differently: it returns the full length, 2 + 100, while the
  // buffer holds three characters.
  EXPECT_EQ(bounded_dialect(text, "%s%100d", "ab", 1), 102);
  EXPECT_STREQ(text.data(), "ab ");
  EXPECT_EQ(format_text("%5000d", 1).size(), 5000);
}

TEST(PutcFormat, HasItsOwnSmallDialect) {
  EXPECT_EQ(by_character("%05d|%+05u|%-4x|%.3o|%lX", -42, 7, 0xAB, 8, 0xAB),
            "-0042|+0007|ab  |010|AB");
  // A zero character adds nothing; had it been stored, the text would end there. The plus flag
  // also applies to strings.
  EXPECT_EQ(by_character("%c%*s|%+s|%s", 0, -3, "a", "b", nullptr), "a  |+b|(null pointer)");
  // %f and %y take no argument, so the 1 is still there for %d. A newline comes out as a carriage
  // return and a line feed.
  EXPECT_EQ(by_character("%f %y %% %d\n%", 1), "FLOATS? wrong formatter installed! ??? % 1\r\n");
  EXPECT_EQ(by_character("%2000d", 1), std::string(1022, ' '));
}

}  // namespace
}  // namespace yrn
