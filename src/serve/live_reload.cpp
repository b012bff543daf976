/*
 * Carries build results to open pages. PublishBuild and PublishError update counters and JSON text
 * under one mutex and wake the waiting streams. Each stream's Client records the generation, error
 * and warnings numbers it has already been sent. Next waits until Pending finds something newer
 * than those, or until the timeout, which yields a keep-alive comment. Join and Leave count open
 * streams against max_clients_, and ReloadScript is the page-side script that opens a stream with
 * the generation the page was served with.
 */
#include "serve/live_reload.h"

#include <algorithm>

#include <fmt/format.h>

#include "tmpl/filters/json_text.h"
#include "tmpl/value.h"

namespace quorvel::serve {
namespace {

// An error text longer than this is cut: the overlay is no place for megabytes.
constexpr size_t kMaxErrorText = 16 * 1024;

// JSON text has no line breaks: the whole object fits one "data:" line of the stream.
std::string Json(tmpl::Map fields) {
  // On a failed conversion the page still learns that the build failed, through a fixed message.
  auto json = tmpl::filters::JsonText(tmpl::Value(std::move(fields)));
  return json ? json.value() : R"({"message": "the build failed"})";
}

}  // namespace

// Doubled braces in the script are fmt escapes for literal braces. The two placeholders take the
// events path and the page's generation.
std::string ReloadScript(std::uint64_t generation) {
  // The overlay is filled through textContent: an error text never becomes markup.
  return fmt::format(
      R"(<script>(function(){{var s=new EventSource("{}?since={}");)"
      R"(s.addEventListener("reload",function(){{s.close();location.reload();}});)"
      R"(s.addEventListener("build-error",function(e){{var d=JSON.parse(e.data);)"
      R"(var o=document.getElementById("quorvel-build-error");)"
      R"(if(!o){{o=document.createElement("pre");o.id="quorvel-build-error";)"
      R"(o.style.cssText="position:fixed;left:0;top:0;right:0;bottom:0;margin:0;z-index:2147483647;)"
      R"(overflow:auto;padding:2em;background:rgba(24,0,0,.92);color:#fff;font:14px/1.5 monospace;)"
      R"(white-space:pre-wrap";document.body.appendChild(o);}})"
      R"(o.textContent="Build failed"+(d.file?" in "+d.file+(d.line?" line "+d.line:""):"")+)"
      R"("\n\n"+d.message+"\n\nThe page shows the last good build.";}});)"
      // Warnings stay out of the way: a box at the bottom, removed by a click.
      R"(s.addEventListener("build-warnings",function(e){{var d=JSON.parse(e.data);)"
      R"(var o=document.getElementById("quorvel-build-warnings");)"
      R"(if(!o){{o=document.createElement("pre");o.id="quorvel-build-warnings";)"
      R"(o.style.cssText="position:fixed;left:0;right:0;bottom:0;max-height:40%;margin:0;)"
      R"(z-index:2147483646;overflow:auto;padding:1em 2em;background:rgba(48,36,0,.92);color:#fff;)"
      R"(font:13px/1.5 monospace;white-space:pre-wrap;cursor:pointer";)"
      R"(o.onclick=function(){{o.remove();}};document.body.appendChild(o);}})"
      R"(o.textContent="Broken links ("+d.warnings.length+")\n"+d.warnings.map(function(w){{)"
      R"(return w.page+": "+w.link+": "+w.reason;}}).join("\n");}});}})();</script>)",
      kEventsPath, generation);
}

std::uint64_t EventHub::Generation() const {
  std::lock_guard lock(mutex_);
  return generation_;
}

void EventHub::PublishBuild(const std::vector<LinkWarning>& warnings, bool reload) {
  tmpl::List list;
  for (const auto& warning : warnings) {
    list.push_back(tmpl::Value(tmpl::Map{{"page", tmpl::Value(warning.page)},
                                         {"link", tmpl::Value(warning.link)},
                                         {"reason", tmpl::Value(warning.reason)}}));
  }
  std::string json;
  // A build with no warnings leaves the data empty, which Pending treats as nothing to send.
  if (!list.empty()) json = Json(tmpl::Map{{"warnings", tmpl::Value(std::move(list))}});
  std::lock_guard lock(mutex_);
  // Only a reload bumps the generation, but the error is cleared either way.
  if (reload) ++generation_;
  error_data_.clear();
  // The number advances on every build, so a later build's warnings count as new even when their
  // text equals the last.
  ++warnings_number_;
  warnings_data_ = std::move(json);
  changed_.notify_all();
}

void EventHub::PublishError(const BuildError& error) {
  // Each text field is cut to kMaxErrorText bytes before conversion, while line and column go as
  // numbers.
  std::string json = Json({{"message", tmpl::Value(error.message.substr(0, kMaxErrorText))},
                           {"file", tmpl::Value(error.file.substr(0, kMaxErrorText))},
                           {"line", tmpl::Value(error.line)},
                           {"column", tmpl::Value(error.column)},
                           {"sender", tmpl::Value(error.sender.substr(0, kMaxErrorText))}});
  std::lock_guard lock(mutex_);
  ++error_number_;
  error_data_ = std::move(json);
  changed_.notify_all();
}

void EventHub::Stop() {
  std::lock_guard lock(mutex_);
  stopped_ = true;
  changed_.notify_all();
}

bool EventHub::Join(Client& client, std::uint64_t served_generation) {
  std::lock_guard lock(mutex_);
  if (stopped_ || clients_ >= max_clients_) return false;
  ++clients_;
  // Taking the smaller value means a page served before the latest generation gets a reload at
  // once; a page served at 3 with the hub at 5 keeps 3, and its first Pending sends reload. A
  // `since` ahead of the hub is held to the current generation, so it cannot hold back later
  // reloads.
  client.generation = std::min(served_generation, generation_);
  // A page opened while the build is broken shows the error (or its warnings) at once.
  client.error = 0;
  client.warnings = 0;
  return true;
}

void EventHub::Leave() {
  std::lock_guard lock(mutex_);
  --clients_;
}

std::string EventHub::Pending(Client& client) const {
  // A reload comes first and marks the current error and warnings as seen. The reloaded page opens
  // a fresh stream, which Join resets so that they show again.
  if (client.generation < generation_) {
    client.generation = generation_;
    client.error = error_number_;
    client.warnings = warnings_number_;
    return fmt::format("event: reload\ndata: {}\n\n", generation_);
  }
  // While error data is set, only the error can be sent; warnings wait until a build clears it.
  if (!error_data_.empty()) {
    if (client.error >= error_number_) return {};
    client.error = error_number_;
    return "event: build-error\ndata: " + error_data_ + "\n\n";
  }
  if (client.warnings < warnings_number_ && !warnings_data_.empty()) {
    client.warnings = warnings_number_;
    return "event: build-warnings\ndata: " + warnings_data_ + "\n\n";
  }
  return {};
}

std::string EventHub::Next(Client& client, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  std::string event;
  // The predicate runs under the lock before the first wait and on each wake, so an event
  // published between calls is not missed. Pending updates the client there.
  changed_.wait_for(lock, timeout, [&] {
    if (stopped_) return true;
    event = Pending(client);
    return !event.empty();
  });
  // An empty answer means stopped, which the stream's content provider takes as the end of the
  // stream.
  if (stopped_) return {};
  // The keep-alive line starts with a colon, which makes it an event-stream comment that pages
  // ignore.
  return event.empty() ? std::string(": keep-alive\n\n") : event;
}

}  // namespace quorvel::serve
