// {{ Body|reading_time }} -> "2 min read": the words of a page body (HTML tags left out)
// at 200 words a minute, or at the rate the parameter gives ({{ Body|reading_time:120 }}).
var words = require("./lib/words");

module.exports = function(html, wordsPerMinute) {
  var minutes = Math.round(words.count(html) / (wordsPerMinute || 200));
  return Math.max(1, minutes) + " min read";
};
