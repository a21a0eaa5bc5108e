// Keeps the whole site, so a page loaded once plays offline and can be
// installed. Every address is relative to this file: the site works from
// any folder of any static server. The network comes first, so a new build
// is played as soon as it is served; the kept copy when there is none.
'use strict';

const kCache = 'zeltrona';
const kSite = ['./', 'index.html', 'page.js', 'sound.js', 'speaker.js', 'touch.js', 'panel.js', 'packs.js', 'style.css',
               'zeltrona.js', 'zeltrona.wasm', 'zeltrona.data', 'zeltrona-speaker.wasm', 'manifest.webmanifest',
               'icon-32.png', 'icon-192.png', 'icon-512.png'];

self.addEventListener('install', (e) => {
  // The page loaded these a moment ago: asked again as the browser's cache
  // has them, a server that names its files' times answers in a few bytes.
  e.waitUntil(caches.open(kCache).then((c) => c.addAll(kSite)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (e) => e.waitUntil(self.clients.claim()));

self.addEventListener('fetch', (e) => {
  const request = e.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  e.respondWith(fetch(request).then((response) => {
    if (response.ok && response.type === 'basic') {
      const copy = response.clone();
      e.waitUntil(caches.open(kCache).then((c) => c.put(request, copy)));
    }
    return response;
  }).catch(() => caches.match(request, { ignoreSearch: true }).then((kept) => kept || Response.error())));
});
