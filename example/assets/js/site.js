// Marks external links so they open in a new tab.
document.querySelectorAll('main a[href^="http"]').forEach(function (a) {
  a.setAttribute('target', '_blank');
  a.setAttribute('rel', 'noopener');
});
