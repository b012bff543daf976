// The page's own path, read from the context.
module.exports = function(input) {
  return input + "|" + this.context.CurrentPath + "|" + typeof this.context.Body;
};
