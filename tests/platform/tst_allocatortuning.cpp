// The allocator's setting: large blocks get mappings of their own, also after a larger block was freed
// (which moves glibc's own limit above it), and go back to the system when freed. The sizes are well
// above 128 KiB: a block just above it may still be cut from free space at the heap's top.
#include "platform/os/AllocatorTuning.h"
#include "tests/support/TestMain.h"

#include <QtTest>

#include <cstdlib>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define PELTO_OWN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PELTO_OWN_ALLOCATOR 1
#endif
#endif

namespace {

// Read back through a volatile, so that the compiler cannot drop an allocation nobody uses.
void *volatile s_block = nullptr;

#if defined(__GLIBC__)
size_t mappedBytes()
{
    return mallinfo2().hblkhd;
}
#endif

} // namespace

class TestAllocatorTuning : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void blocksAfterALargerOneWasFreed_data();
    void blocksAfterALargerOneWasFreed();
};

void TestAllocatorTuning::initTestCase()
{
#if !defined(__GLIBC__) || defined(PELTO_OWN_ALLOCATOR)
    QSKIP("glibc's allocator is not the one in use");
#else
    QVERIFY(platform::tuneAllocator());
#endif
}

void TestAllocatorTuning::blocksAfterALargerOneWasFreed_data()
{
    QTest::addColumn<size_t>("bytes");
    QTest::addColumn<bool>("mapped");
    QTest::newRow("64 KiB stays in the heap") << size_t(64 * 1024) << false;
    QTest::newRow("a 320x240 frame") << size_t(320 * 240 * 4) << true;
    QTest::newRow("1 MiB") << size_t(1024 * 1024) << true;
}

void TestAllocatorTuning::blocksAfterALargerOneWasFreed()
{
#if defined(__GLIBC__)
    QFETCH(size_t, bytes);
    QFETCH(bool, mapped);
    // A page render's worth, freed: without the setting every later block below it would come from the heap.
    s_block = std::malloc(size_t(8) * 1024 * 1024);
    QVERIFY(s_block != nullptr);
    std::memset(s_block, 1, 4096);
    std::free(s_block);

    const size_t before = mappedBytes();
    s_block = std::malloc(bytes);
    QVERIFY(s_block != nullptr);
    const size_t held = mappedBytes();
    std::free(s_block);
    s_block = nullptr;
    QCOMPARE(held >= before + bytes, mapped);
    QCOMPARE(mappedBytes(), before);
#endif
}

PELTO_QTEST_GUILESS_MAIN(TestAllocatorTuning)
#include "tst_allocatortuning.moc"
