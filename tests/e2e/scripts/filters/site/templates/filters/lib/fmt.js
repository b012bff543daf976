module.exports = require("fmt");
