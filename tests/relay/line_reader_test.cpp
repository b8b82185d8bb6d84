#include "relay/line_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/io.h"

namespace varimux {
namespace {

using Lines = std::vector<std::string>;

// A generous bound so that a broken reader fails the test instead of hanging it; it is a
// guard, not a measurement.
constexpr auto patience = std::chrono::seconds(20);

// Records what the reader hands over: lines as "L:<line>", batch ends as "E", and, when
// it takes whole lines of a read as they are, those as "T:<bytes>".
class RecordingSink : public LineSink {
  public:
    // Set before the reader starts.
    void endReadingAt(std::string line) { stopLine = std::move(line); }
    void takeWholeLines() { takesWholeLines = true; }

    ReadStep nextStep(std::string_view read, std::size_t at) override {
        const std::size_t lineEnds = read.rfind('\n') + 1;
        if (!takesWholeLines || lineEnds <= at) return {};
        {
            std::lock_guard<std::mutex> hold(lock);
            events.push_back("T:" + std::string(read.substr(at, lineEnds - at)));
        }
        return {.asIs = lineEnds - at};
    }

    bool handleLine(std::string_view line, LineEnd) override {
        std::lock_guard<std::mutex> hold(lock);
        lines.emplace_back(line);
        events.push_back("L:" + std::string(line));
        changed.notify_all();
        return stopLine.empty() || line != stopLine;
    }
    void endOfBatch() override {
        std::lock_guard<std::mutex> hold(lock);
        events.push_back("E");
        changed.notify_all();
    }
    void ended() {
        std::lock_guard<std::mutex> hold(lock);
        ++endings;
        changed.notify_all();
    }

    bool waitForEnd() {
        std::unique_lock<std::mutex> hold(lock);
        return changed.wait_for(hold, patience, [&] { return endings > 0; });
    }
    template <typename Predicate>
    bool waitFor(Predicate predicate) {
        std::unique_lock<std::mutex> hold(lock);
        return changed.wait_for(hold, patience, [&] { return predicate(events); });
    }
    Lines takeLines() {
        std::lock_guard<std::mutex> hold(lock);
        return lines;
    }
    std::vector<std::string> takeEvents() {
        std::lock_guard<std::mutex> hold(lock);
        return events;
    }
    int endCount() {
        std::lock_guard<std::mutex> hold(lock);
        return endings;
    }

  private:
    std::string stopLine;
    bool takesWholeLines = false;
    std::mutex lock;
    std::condition_variable changed;
    Lines lines;
    std::vector<std::string> events;
    int endings = 0;
};

struct Pipe {
    platform::OwnedHandle readEnd;
    platform::OwnedHandle writeEnd;
    Pipe() { EXPECT_TRUE(platform::createPipe(readEnd, writeEnd)); }
    bool write(std::string_view bytes) { return platform::writeAll(writeEnd.get(), bytes); }
    // What a reader left in the pipe; only called when something is known to be there.
    std::string readSome() {
        char buffer[256];
        long got = platform::readFile(readEnd.get(), buffer, sizeof buffer);
        return got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : std::string();
    }
};

// A reader of a pipe the test writes, whose lines go to a sink that records them.
class LineReading : public ::testing::Test {
  protected:
    // The reader takes the pipe's lines to the recording sink, or to another one, and tells
    // the recording sink when it ends; false when it did not start.
    bool startReading() { return startReading(sink); }
    bool startReading(LineSink& to) {
        reader.setHandle(pipe.readEnd.get());
        reader.setSink(&to);
        reader.setOnEnded([this] { sink.ended(); });
        return static_cast<bool>(reader.start());
    }
    // The reader's thread uses the sinks, so it ends before they go, whatever the test did.
    void TearDown() override { reader.stop(); }

    Pipe pipe;
    RecordingSink sink;
    LineReader reader;
};

// A sink may take a read's whole lines as they are; the line an earlier read began is
// finished first, and what the sink did not take is cut as usual, all in stream order;
// the end of the input ends one more batch.
TEST_F(LineReading, FinishesTheBegunLineBeforeTheSinkTakesWholeLines) {
    sink.takeWholeLines();
    ASSERT_TRUE(startReading());
    std::size_t batches = 0;
    for (const char* piece : {"ab\ncd", "ef\ngh\nij", "\n"}) {
        ASSERT_TRUE(pipe.write(piece));
        ++batches;
        ASSERT_TRUE(sink.waitFor([&](const std::vector<std::string>& events) {
            return std::count(events.begin(), events.end(), "E") == std::ptrdiff_t(batches);
        }));
    }
    pipe.writeEnd.reset();
    ASSERT_TRUE(sink.waitForEnd());
    ASSERT_TRUE(reader.stop());
    EXPECT_EQ(sink.takeEvents(),
              (std::vector<std::string>{"T:ab\n", "E", "L:cdef", "T:gh\n", "E", "L:ij", "E", "E"}));
}

// The unfinished tail was once dropped; now the side's last words count as a line.
TEST_F(LineReading, DeliversLinesInOrderAndTheUnfinishedTailAtTheEnd) {
    ASSERT_TRUE(startReading());

    Lines expected;
    std::string bytes;
    for (int i = 0; i < 2000; ++i) {
        expected.push_back("line " + std::to_string(i));
        bytes += expected.back() + (i % 2 ? "\r\n" : "\n");
    }
    // Longer than one read, so a line has to be carried from one read to the next.
    expected.push_back(std::string(100000, 'x'));
    bytes += expected.back() + "\n";
    bytes += "unfinished";
    expected.push_back("unfinished");
    ASSERT_TRUE(pipe.write(bytes.substr(0, 7)));
    ASSERT_TRUE(pipe.write(bytes.substr(7)));
    pipe.writeEnd.reset();

    ASSERT_TRUE(sink.waitForEnd());
    EXPECT_EQ(sink.takeLines(), expected);
    EXPECT_TRUE(reader.stop());
}

// A side that never ends its line is handed over in pieces of the limit, so its memory
// stays bounded.
TEST_F(LineReading, CutsALineWithoutEndIntoPiecesOfTheLimit) {
    ASSERT_TRUE(startReading());
    std::thread writer([&] {
        pipe.write(std::string(2 * maxLineLength + 10, 'z'));
        pipe.writeEnd.reset();
    });
    ASSERT_TRUE(sink.waitForEnd());
    writer.join();
    Lines lines = sink.takeLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].size(), maxLineLength);
    EXPECT_EQ(lines[1].size(), maxLineLength);
    EXPECT_EQ(lines[2], std::string(10, 'z'));
    EXPECT_TRUE(reader.stop());
}

TEST_F(LineReading, EndOfBatchFollowsTheLinesOfARead) {
    ASSERT_TRUE(startReading());

    ASSERT_TRUE(pipe.write("x\ny\n"));
    ASSERT_TRUE(sink.waitFor([](const std::vector<std::string>& events) {
        return !events.empty() && events.back() == "E" && events.size() >= 3 &&
               events[events.size() - 2] == "L:y";
    }));
    std::vector<std::string> events = sink.takeEvents();
    EXPECT_EQ(events.front(), "L:x");
    EXPECT_EQ(sink.endCount(), 0);
    EXPECT_TRUE(reader.stop());
}

TEST_F(LineReading, HandlerFalseEndsTheReader) {
    sink.endReadingAt("stop");
    ASSERT_TRUE(startReading());

    ASSERT_TRUE(pipe.write("a\nstop\nb\n"));
    ASSERT_TRUE(sink.waitForEnd());
    EXPECT_EQ(sink.takeLines(), (Lines{"a", "stop"}));

    // The ended reader no longer reads: what comes later stays in the pipe.
    ASSERT_TRUE(pipe.write("later\n"));
    EXPECT_EQ(pipe.readSome(), "later\n");
    EXPECT_EQ(sink.takeLines(), (Lines{"a", "stop"}));
    EXPECT_EQ(sink.endCount(), 1);
    EXPECT_TRUE(reader.stop());
}

TEST_F(LineReading, StopWakesAReaderBlockedOnAQuietPipe) {
    ASSERT_TRUE(startReading());
    // A stop is no end of input: the unfinished line is not handed over.
    ASSERT_TRUE(pipe.write("first\nunfinished"));
    ASSERT_TRUE(
        sink.waitFor([](const std::vector<std::string>& events) { return events.size() >= 2; }));

    EXPECT_TRUE(reader.stop());
    EXPECT_EQ(sink.endCount(), 1);
    ASSERT_TRUE(pipe.write("after stop\n"));
    EXPECT_EQ(pipe.readSome(), "after stop\n");
    EXPECT_EQ(sink.takeLines(), Lines{"first"});
    // A second stop has nothing left to do.
    EXPECT_TRUE(reader.stop());
    EXPECT_EQ(sink.endCount(), 1);
}

// A sink whose first line takes as long as the test likes, as a write to a client that
// reads slowly does.
class HeldSink : public LineSink {
  public:
    bool handleLine(std::string_view line, LineEnd) override {
        std::unique_lock<std::mutex> hold(lock);
        entered = true;
        changed.notify_all();
        changed.wait(hold, [this] { return released; });
        lines.emplace_back(line);
        return true;
    }
    void endOfBatch() override {}
    void waitUntilEntered() {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait_for(hold, patience, [this] { return entered; });
    }
    void release() {
        std::lock_guard<std::mutex> hold(lock);
        released = true;
        changed.notify_all();
    }
    Lines takeLines() {
        std::lock_guard<std::mutex> hold(lock);
        return lines;
    }

  private:
    std::mutex lock;
    std::condition_variable changed;
    bool entered = false;
    bool released = false;
    Lines lines;
};

class SlowSinkReading : public LineReading {
  protected:
    HeldSink held;
};

// Lines already read are data: a stop cancels only the read, and waits, however long
// the sink takes, for every line of the read to be handed on.
TEST_F(SlowSinkReading, AStopWaitsForEveryLineAlreadyReadHoweverSlowTheSink) {
    ASSERT_TRUE(startReading(held));
    ASSERT_TRUE(pipe.write("one\ntwo\nthree\nhalf"));
    held.waitUntilEntered();
    std::thread releaser([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        held.release();
    });
    EXPECT_TRUE(reader.stop());
    releaser.join();
    EXPECT_EQ(held.takeLines(), (Lines{"one", "two", "three"}));
}

TEST_F(LineReading, StartsAgainOnlyAfterStop) {
    ASSERT_TRUE(startReading());
    ASSERT_TRUE(pipe.write("one\n"));
    pipe.writeEnd.reset();
    ASSERT_TRUE(sink.waitForEnd());

    // Ended but not stopped: start leaves the old thread in place and reads nothing.
    Pipe second;
    reader.setHandle(second.readEnd.get());
    EXPECT_TRUE(reader.start());
    ASSERT_TRUE(second.write("unread\n"));
    EXPECT_EQ(second.readSome(), "unread\n");
    EXPECT_EQ(sink.endCount(), 1);

    EXPECT_TRUE(reader.stop());
    ASSERT_TRUE(reader.start());
    ASSERT_TRUE(second.write("two\n"));
    second.writeEnd.reset();
    ASSERT_TRUE(sink.waitFor([](const std::vector<std::string>& events) {
        return std::find(events.begin(), events.end(), "L:two") != events.end();
    }));
    EXPECT_TRUE(reader.stop());
    EXPECT_EQ(sink.takeLines(), (Lines{"one", "two"}));
    EXPECT_EQ(sink.endCount(), 2);
}

}  // namespace
}  // namespace varimux
