var format = require("./lib/format");
var rates = require("./lib/rates.json");
return function(value) {
  return format.money(value * rates.EUR) + " " + require("./lib/fmt").unit;
};
