#include <fcntl.h>
#include <sys/mman.h>

#include <algorithm>

#include "files/calls.h"
#include "support/library/secure_folder.h"
#include "support/pattern.h"

namespace yrn {
namespace {

using namespace test;

constexpr int kReadWrite = PROT_READ | PROT_WRITE;

class Mapping : public SecureFolderTest {
 protected:
  FsmFileHandle* open_fresh(const std::string& path, int flags = O_RDWR) const {
    EXPECT_TRUE(store_file(path, content));
    return yrn_open(path.c_str(), flags, 0);
  }

  static char* bytes_in(FsmMapHandle* map) { return static_cast<char*>(yrn_mapaddr(map)); }

  const std::string content = to_text(pattern(5000));
};

TEST_F(Mapping, AChangeAtAnyOffsetIsReadBack) {
  for (const std::string& path : {secure("m"), outside("m")}) {
    for (const uint32_t offset : {0U, 40U, 4096U, 4990U}) {
      SCOPED_TRACE(path + " at " + std::to_string(offset));
      FsmFileHandle* file = open_fresh(path);
      FsmMapHandle* map = yrn_mmap(nullptr, 10, kReadWrite, MAP_SHARED, offset, file);
      ASSERT_NE(map, nullptr);
      EXPECT_EQ(std::string(bytes_in(map), 10), content.substr(offset, 10));

      std::fill_n(bytes_in(map), 10, 'M');
      EXPECT_EQ(yrn_msync(map, 10, MS_SYNC), 0);
      EXPECT_EQ(yrn_munmap(map, 10), 0);
      EXPECT_EQ(yrn_fdclose(file), 0);
      EXPECT_TRUE(load_file(path) == std::string(content).replace(offset, 10, 10, 'M'));
    }
  }
}

TEST_F(Mapping, OnlyASyncOfASharedWritableMappingReachesTheFile) {
  const struct {
    int access, protection, flags;
    bool sync;
  } cases[] = {
      {O_RDWR, kReadWrite, MAP_SHARED, false},
      {O_RDONLY, kReadWrite, MAP_PRIVATE, true},
      {O_RDONLY, PROT_READ, MAP_SHARED, true},
  };
  for (const auto& c : cases) {
    FsmFileHandle* file = open_fresh(secure("m"), c.access);
    FsmMapHandle* map = yrn_mmap(nullptr, 1, c.protection, c.flags, 40, file);
    ASSERT_NE(map, nullptr);
    ++*bytes_in(map);
    EXPECT_EQ(c.sync ? yrn_msync(map, 1, MS_SYNC) : 0, 0);
    EXPECT_EQ(yrn_munmap(map, 1), 0);
    EXPECT_EQ(yrn_fdclose(file), 0);
    EXPECT_TRUE(load_file(secure("m")) == content);
  }
}

TEST_F(Mapping, ASyncKeepsAResizeThatCameAfterTheMapping) {
  for (const uint32_t size : {20U, 100U, 5004U, 9000U}) {
    FsmFileHandle* file = open_fresh(secure("m"));
    FsmMapHandle* map = yrn_mmap(nullptr, 1, kReadWrite, MAP_SHARED, 40, file);
    ASSERT_EQ(yrn_ftruncate(file, size), 0);
    *bytes_in(map) = 'M';
    EXPECT_EQ(yrn_msync(map, 1, MS_ASYNC), 0);
    EXPECT_EQ(yrn_munmap(map, 1), 0);
    EXPECT_EQ(yrn_fdclose(file), 0);

    std::string expected = std::string(content).replace(40, 1, "M");
    expected.resize(size);
    EXPECT_TRUE(load_file(secure("m")) == expected) << size;
  }
}

TEST_F(Mapping, AMappingThatOutlivesItsFileFailsAndIsStillReleased) {
  for (const std::string& path : {secure("m"), outside("m")}) {
    FsmFileHandle* file = open_fresh(path);
    FsmMapHandle* map = yrn_mmap(nullptr, 10, kReadWrite, MAP_SHARED, 40, file);
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(yrn_fdclose(file), 0);
    if (path == secure("m")) std::fill_n(bytes_in(map), 10, 'M');
    EXPECT_EQ(yrn_msync(map, 10, MS_SYNC), -1);
    EXPECT_EQ(yrn_errno(), kFsmBadArgument);
    EXPECT_EQ(yrn_munmap(map, 10), -1);
    EXPECT_EQ(yrn_errno(), kFsmBadArgument);
  }
  EXPECT_TRUE(load_file(secure("m")) == content);
}

TEST_F(Mapping, ImpossibleMappingsAreRefused) {
  FsmFileHandle* file = open_fresh(secure("m"), O_RDONLY);
  const struct {
    uint32_t offset;
    int protection;
    int32_t reason;
  } cases[] = {{5009, PROT_READ, kFsmBadPosition},
               {5008, PROT_READ, kFsmBadLength},
               {0, kReadWrite, kFsmHostFailed}};
  for (const auto& c : cases) {
    EXPECT_EQ(yrn_mmap(nullptr, 1, c.protection, MAP_SHARED, c.offset, file), nullptr);
    EXPECT_EQ(yrn_errno(), c.reason);
  }
  EXPECT_EQ(yrn_fdclose(file), 0);
}

}  // namespace
}  // namespace yrn
