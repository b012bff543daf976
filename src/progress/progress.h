// Counts the units of work of a run per category ("content dir", "web request", "compress",
// "image process") and keeps the overall done/total counters in the log prefix, so every
// log line shows how far the run has come. With -progress, Start switches on a display that
// draws one bar per category on standard output, redrawn every 10 ms by a thread of its own.
//
// Any thread may count and describe: one lock guards the counters, the bars and the prefix,
// and a call costs that lock, a counter and a short prefix; drawing happens only on the
// redraw thread. Start and Stop are called by the main thread: app/ at start-up, the job
// queue's Wait at the end. Nothing here fails: a display that cannot write draws nothing.
#pragma once

#include <string>
#include <string_view>

namespace quorvel::progress {

// Sets the log prefix from the counters ("  0/  0: " before anything is counted); app/
// calls it before the first message.
void updateLoggerPrefix();

// Announces one more unit of work in `category`; the first one makes its bar.
void IncrTotal(std::string_view category);
// One unit of `category` is finished; clears the category's description.
void IncrDone(std::string_view category);
// What `category` is working on right now, shown after its bar until IncrDone (ignored while
// the display is off or before the category is announced).
void DescribeCurrent(std::string_view category, std::string_view description);

// Switches the display on, with the width of the controlling terminal ("/dev/tty"); called
// before anything is counted.
void Start();
// Ends the display at the end of the run: 200 ms pause, last redraw, bars left on screen.
// Counting afterwards still updates the prefix. Returns at once when the display is off.
void Stop();

// Writes `text` to standard output; while the bars are up it erases them first, so that
// the text stays above them (script filters' console lines).
void Print(std::string_view text);

// Starts the overall counters of a further run of this process at zero (a build of -serve
// that renders pages again after a change); after Stop.
void ResetCounters();

int OverallDone();
int OverallTotal();

// The log prefix for the two overall counters: "%3d/%3d: ".
std::string PrefixText(int done, int total);

// Columns of the controlling terminal, or 0 when it cannot be opened or measured.
int ReadTerminalWidth();

}  // namespace quorvel::progress
