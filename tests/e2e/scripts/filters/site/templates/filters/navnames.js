var slug = require("./lib/node_modules/slug");
module.exports = function(nav) {
  return _.map(nav, function(e) { return slug(e.Navname); }).join(",");
};
