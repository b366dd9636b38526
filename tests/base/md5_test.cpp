/*
 * Compares the project's MD5 with OpenSSL's for many lengths, fed at once and in two pieces.
 */
#include "base/md5.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "support/pattern.h"

namespace yrn {
namespace {

TEST(Md5, AgreesWithOpenSslAtEveryPaddingLengthHoweverItIsFed) {
  // MD5 works on 64-byte blocks and needs 9 bytes for its end mark and length, so the padding
  // spills into another block from 56 bytes on, and again from 120.
  for (size_t length = 0; length <= 200; ++length) {
    const test::Bytes data = test::pattern(length);
    Md5Digest expected;
    ASSERT_TRUE(EVP_Digest(data.data(), length, expected.data(), nullptr, EVP_md5(), nullptr));

    Md5Digest digest;
    VOS_MD5Digest(digest, data);
    EXPECT_EQ(digest, expected) << length;

    VOS_MD5_CTX_S context;
    // The uneven split makes the second update start in the middle of a block for most lengths.
    VOS_MD5Init(context);
    VOS_MD5Update(context, ByteView(data).first(length / 3));
    VOS_MD5Update(context, ByteView(data).subspan(length / 3));
    VOS_MD5Final(digest, context);
    EXPECT_EQ(digest, expected) << length;
    // Finishing must leave no input bytes behind in the context.
    EXPECT_EQ(context.pending, decltype(context.pending){});
  }
}

}  // namespace
}  // namespace yrn
