module.exports = function() { return null; };
