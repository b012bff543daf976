// Helpers of the example's filters; lib/ is not a filter itself, it is reached by require.
exports.count = function(html) {
  var text = String(html || "").replace(/<[^>]*>/g, " ");
  return _.compact(text.split(/\s+/)).length;
};
