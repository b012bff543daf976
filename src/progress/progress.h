// Counts the units of work of a run per category ("content dir", "web request", "compress",
// "image process") and keeps the overall done/total counters in the log prefix, so every
// log line shows how far the run has come. The display state per category is kept only
// once Start has switched the display on (flag -progress).
//
// Any thread may call these; one lock guards the counters, the categories and the prefix.
#pragma once

#include <string>
#include <string_view>

namespace quorvel::progress {

// Announces one more unit of work in `category`.
void IncrTotal(std::string_view category);
// One unit of `category` is finished; clears the category's description.
void IncrDone(std::string_view category);
// What `category` is working on right now (kept only while the display is on).
void DescribeCurrent(std::string_view category, std::string_view description);

// Switches the display on; called before anything is counted. Reads the terminal width.
void Start();
// Ends the display at the end of the run; counting afterwards still updates the prefix.
void Stop();

int OverallDone();
int OverallTotal();

// The log prefix for the two overall counters: "%3d/%3d: ".
std::string PrefixText(int done, int total);

}  // namespace quorvel::progress
