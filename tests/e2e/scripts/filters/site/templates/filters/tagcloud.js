module.exports = function(tags) {
  var counts = _.countBy(tags, _.identity);
  return _.sortBy(_.map(counts, function(n, tag) { return {tag: tag, n: n}; }), "tag");
};
