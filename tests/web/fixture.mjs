// The set-up that every browser test file shares: the built page checked for, served from
// 127.0.0.1, and one Debian Chromium for the file's tests, closed with everything they opened;
// at the end, no page opened here may have fetched from another host.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before } from 'node:test';

import { launchBrowser, openPage, serve, timeLimit, webRoot } from './screen.mjs';

// Registers the file's before and after hooks; the returned object has the browser, the
// server and its origin once the tests run, and opens pages on them. files: the built files
// the tests need; beside: files served as if they were in the page's folder.
export function usePage({ files = ['index.html', 'threebody.wasm'], beside = {} } = {}) {
  const shared = { browser: null, server: null, origin: '', opened: [] };
  before(async () => {
    for (const file of files) {
      assert.ok(fs.existsSync(path.join(webRoot, file)),
                `no ${file} in ${webRoot}: build it with cmake --preset web && ` +
                'cmake --build --preset web');
    }
    shared.server = await serve(webRoot, beside);
    shared.origin = `http://127.0.0.1:${shared.server.address().port}`;
    shared.browser = await launchBrowser();
  }, timeLimit);
  after(async () => {
    await shared.browser?.close();
    shared.server?.close();
    const offHost = shared.opened.flatMap((page) => page.requests)
      .filter((url) => !url.startsWith(shared.origin) && !url.startsWith('data:'));
    assert.deepEqual(offHost, [], 'the page fetched from another host');
  }, timeLimit);
  // A page of the served folder (query: what follows the "/"), as openPage opens it.
  shared.open = async (query = '', size = undefined, contextOptions = {}) => {
    const page = await openPage(shared.browser, `${shared.origin}/${query}`, size, contextOptions);
    shared.opened.push(page);
    return page;
  };
  return shared;
}
