exports.money = function(x) {
  return x.toFixed(2);
};
