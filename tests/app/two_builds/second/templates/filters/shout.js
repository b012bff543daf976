module.exports = function (input) {
  return "~" + String(input).toLowerCase() + "~";
};
