module.exports = function(key) {
  return {key: key, list: [1, , "two"], missing: undefined};
};
