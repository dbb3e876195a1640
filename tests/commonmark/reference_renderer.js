// Renders documents with commonmark.js for the commonmark differential test.
// Usage: node reference_renderer.js path/to/commonmark.js
// Documents arrive on standard input separated by NUL bytes; their HTML
// leaves on standard output in the same order, separated the same way.
"use strict";
const commonmark = require(process.argv[2]);
const input = require("fs").readFileSync(0, "utf8");
const parser = new commonmark.Parser();
const renderer = new commonmark.HtmlRenderer();
const html = input.split("\0").map((doc) => renderer.render(parser.parse(doc)));
process.stdout.write(html.join("\0"));
