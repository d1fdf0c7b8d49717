#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <random>
#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#endif

#include "frontend/InputQueue.h"
#include "frontend/Parser.h"
#include "tests/InputPollPipe.h"

// Random input, cut into random reads, through the status loop's read, the engine's search
// and a ponder search, checked against a plain model of how the bytes make lines and whose
// each line is: no line lost, glued, read twice or reordered, and each given to its reader.
// The seed is 1, or the one given with --gtest_random_seed.
namespace {

const int STATUS_LOOP = 0;  // the reader of a byte: the status loop, or the search of that number

// One line of the stream as a reader gets it: its first byte, its newline, and the text.
struct ModelLine {
  size_t start;
  size_t newline;
  std::string text;
};

// What a reader gets of a line: its first LINE_SIZE - 1 characters and its newline, as far as
// they fit a LINE_SIZE buffer, read as a C string.
std::string asTaken(std::string characters) {
  characters += '\n';
  characters.resize(std::min(characters.size(), size_t(LINE_SIZE - 1)));
  return characters.c_str();
}

// The lines of the whole stream, and where the input ends (the stream's size when no byte
// ends it).
std::vector<ModelLine> linesOf(const std::string& stream, const LineRules& rules, size_t* inputEnd) {
  *inputEnd = stream.size();
  if (rules.endOfInputByte != NO_END_OF_INPUT_BYTE)
    *inputEnd = std::min(stream.find(char(rules.endOfInputByte)), stream.size());
  std::vector<ModelLine> lines;
  std::string characters;
  size_t start = std::string::npos;
  for (size_t i = 0; i < *inputEnd; i++) {
    const char byte = stream[i];
    if (start == std::string::npos) start = i;
    if (byte == '\n') {
      lines.push_back({start, i, asTaken(characters)});
      characters.clear();
      start = std::string::npos;
    } else if (!(rules.dropsCarriageReturnBeforeNewline && byte == '\r' && i + 1 < *inputEnd &&
                 stream[i + 1] == '\n') &&
               characters.size() < size_t(LINE_SIZE - 1)) {
      characters += byte;
    }
  }
  return lines;
}

std::string randomStream(std::mt19937& random) {
  // Long lines have no NUL, which would end the text that is compared early.
  const std::string alphabet = "ab ?\r\r\r";
  const std::string withNul = alphabet + '\0';
  std::string stream;
  const int lineCount = 1 + int(random() % 60);
  for (int n = 0; n < lineCount; n++) {
    const int kind = int(random() % 10);
    const int length = kind == 0 ? 0 : kind == 1 ? LINE_SIZE - 30 + int(random() % 60) : int(random() % 12);
    const std::string& characters = kind == 1 ? alphabet : withNul;
    for (int i = 0; i < length; i++)
      stream += random() % 300 == 0 ? '\x1a' : characters[random() % characters.size()];
    if (n + 1 < lineCount || random() % 2) stream += random() % 2 ? "\r\n" : "\n";
  }
  return stream;
}

// One session: the queue under test, fed through a pipe, beside the model.
class Session {
 public:
  Session(const std::string& text, const LineRules& lineRules) : stream(text), looker(text.size(), -1) {
    lines = linesOf(stream, lineRules, &inputEnd);
    pipe.install();
    Input.chooseLineRules(lineRules);
#ifndef _WIN32
    // A read that the model does not expect to wait then fails, and the session with it,
    // instead of waiting for ever.
    fcntl(INPUT_FD, F_SETFL, fcntl(INPUT_FD, F_GETFL) | O_NONBLOCK);
#endif
  }

  ~Session() { pipe.restore(); }

  bool allSent() const { return sent == stream.size(); }

  void write(size_t count) {
    count = std::min(count, stream.size() - sent);
    if (closed || count == 0) return;
    pipe.send(stream.substr(sent, count));
    sent += count;
  }

  void close() {
    pipe.endInput();
    closed = true;
  }

  // The status loop reads a line, when it would not wait forever; each such read begins the
  // next search.
  void statusLoopRead() {
    if (!statusLoopLineIsThere()) return;
    searching = ++search;
    while (waiting.empty() && !ended) {
      if (looked == delivered) read();
      look(STATUS_LOOP, false);
    }
    char line[LINE_SIZE];
    const int got = Input.readLine(line);
    ASSERT_EQ(!waiting.empty(), got != 0) << "at byte " << looked;
    if (got) {
      EXPECT_EQ(waiting.front(), std::string(line));
      waiting.pop_front();
    }
  }

  // A poll of the engine's own search; `stops` tells whether a line taken stops the search.
  void searchPoll(const std::function<bool()>& stops) {
    EXPECT_EQ(looked < delivered || ended, Input.holdsInputFor(0) != 0);
    if (!searching || !(sent > delivered || closed || Input.holdsInputFor(0))) return;
    if (looked == delivered) read();
    Input.readForSearch(READ_SIZE);
    char line[LINE_SIZE];
    std::string expected;
    while (look(searching, true, &expected)) {
      ASSERT_EQ(1, Input.takeSearchLine(line)) << "expected " << expected;
      EXPECT_EQ(expected, std::string(line));
      if (stops()) {
        searching = 0;  // a line that stops the search: the rest of the read waits
        return;
      }
    }
    EXPECT_EQ(0, Input.takeSearchLine(line));
    EXPECT_EQ(ended && waiting.empty(), Input.endedWithNoLineLeft() != 0);
  }

  void ponderPoll() { EXPECT_EQ(looked < delivered || ended || !waiting.empty(), Input.holdsInputFor(1) != 0); }

  // Ends the input and reads what is left: every line has then been given out.
  void finish() {
    if (!closed) close();
    while (!(ended && waiting.empty()) && !::testing::Test::HasFatalFailure()) statusLoopRead();
    char line[LINE_SIZE];
    EXPECT_EQ(0, Input.readLine(line));
    const size_t linesSent = size_t(std::count_if(lines.begin(), lines.end(),
                                                  [this](const ModelLine& line) { return line.newline < sent; }));
    EXPECT_EQ(linesSent, nextLine) << "lines left unread";
  }

 private:
  std::string stream;
  std::vector<ModelLine> lines;
  size_t inputEnd;
  std::vector<int> looker;  // who looked at each byte
  InputPollPipe pipe;
  size_t sent = 0;       // bytes written to the pipe
  size_t delivered = 0;  // bytes that reads took
  size_t looked = 0;     // bytes looked at
  size_t nextLine = 0;   // the first line whose newline is not looked at yet
  bool closed = false;
  bool ended = false;
  int search = 0;
  int searching = 0;  // the search that polls now, 0 after one stopped
  std::deque<std::string> waiting;

  // The status loop's read waits for a line: one must end among the bytes sent, or the input.
  bool statusLoopLineIsThere() const {
    return !waiting.empty() || ended || closed || (nextLine < lines.size() && lines[nextLine].newline < sent) ||
           (inputEnd < sent && inputEnd >= looked);
  }

  // A read takes everything the pipe holds (never more than a read's room here); an empty
  // closed pipe reads as the end of input.
  void read() {
    if (ended) return;
    if (sent > delivered)
      delivered = sent;
    else if (closed)
      ended = true;
  }

  // Looks at the bytes read, as `reader`. The status loop's lines wait; with `stopAtSearchLine`
  // a line of the search ends the look, true, with its text in `text`.
  bool look(int reader, bool stopAtSearchLine, std::string* text = nullptr) {
    while (looked < delivered) {
      if (looked == inputEnd) {
        ended = true;
        looked = delivered;
        return false;
      }
      looker[looked] = reader;
      if (nextLine < lines.size() && lines[nextLine].newline == looked) {
        const ModelLine& line = lines[nextLine++];
        looked++;
        const bool statusLoops = reader == STATUS_LOOP || looker[line.start] == STATUS_LOOP;
        if (statusLoops) {
          waiting.push_back(line.text);
        } else if (stopAtSearchLine) {
          *text = line.text;
          return true;
        }
      } else {
        looked++;
      }
    }
    return false;
  }
};

TEST(InputQueueModel, RandomLinesInRandomReadsReachTheirReaders) {
  const int seed = GTEST_FLAG_GET(random_seed) ? GTEST_FLAG_GET(random_seed) : 1;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  const int sessions = 300;
  for (int n = 0; n < sessions && !::testing::Test::HasFailure(); n++) {
    const std::string stream = randomStream(random);
    const LineRules rules = random() % 2 ? TEXT_MODE_LINES : PLAIN_LINES;
    SCOPED_TRACE("session " + std::to_string(n) + (rules.dropsCarriageReturnBeforeNewline ? ", text mode" : ""));
    Session session(stream, rules);
    while (!session.allSent() && !::testing::Test::HasFatalFailure()) {
      const int step = int(random() % 10);
      if (step < 4) {
        const size_t sizes[] = {1, 2, 8, 64, 3000};
        session.write(1 + random() % sizes[random() % 5]);
      } else if (step < 6) {
        session.statusLoopRead();
      } else if (step < 9) {
        session.searchPoll([&random] { return random() % 4 == 0; });
      } else {
        session.ponderPoll();
      }
      if (random() % 200 == 0) break;  // the input ends early, maybe inside a line
    }
    session.finish();
  }
}

// Lines rich in carriage returns, cut at every pair of places: the first piece comes with the
// command that starts a search, the others during it, so that every read boundary falls
// between a carriage return and what follows it somewhere.
TEST(InputQueueModel, EveryCutOfLinesWithCarriageReturns) {
  const std::string text = "a\r\nb\r\r\nc\rd\n\r\n\r\re\r\n\rf\n?\r\n\r";
  const auto never = [] { return false; };
  for (const LineRules& rules : {TEXT_MODE_LINES, PLAIN_LINES}) {
    for (size_t first = 0; first <= text.size(); first++) {
      for (size_t second = first; second <= text.size(); second++) {
        SCOPED_TRACE(std::to_string(first) + " " + std::to_string(second) +
                     (rules.dropsCarriageReturnBeforeNewline ? ", text mode" : ""));
        Session session("go\n" + text, rules);
        session.write(3 + first);
        session.statusLoopRead();
        session.searchPoll(never);
        session.write(second - first);
        session.searchPoll(never);
        session.write(text.size() - second);
        session.searchPoll(never);
        session.finish();
        if (::testing::Test::HasFailure()) return;
      }
    }
  }
}

}  // namespace
