var calls = 0;
module.exports = function(input, param) {
  calls++;
  var seen = this.mark;
  this.mark = "set";
  console.log("counter", calls, input, typeof param, param, seen === undefined);
  return calls + (param === undefined ? "" : param);
};
