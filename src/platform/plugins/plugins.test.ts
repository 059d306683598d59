import { FakeFailure, installFakeNative, uninstallFakeNative } from '../fakeNative';
import { dispatchNativeEvent, NativeCallError } from '../native';
import * as autostart from './autostart';
import * as deepLink from './deepLink';
import * as dialog from './dialog';
import * as globalShortcut from './globalShortcut';
import * as http from './http';
import { describeAiError } from '../../ai/send';
import * as notification from './notification';
import * as shell from './shell';
import { openStore } from './store';
import * as updater from './updater';
import { mainWindow } from './window';

afterEach(() => uninstallFakeNative());

describe('plug-in wrappers', () => {
  it('name the group, command and arguments the program expects', async () => {
    const fake = installFakeNative({
      'dialog|open': () => '/home/u/x',
      'dialog|save': () => null,
      'dialog|message': (a) => a.buttons === 'yes_no',
      'autostart|is_enabled': () => true,
      'notification|notify': () => 7,
      'shell|open': () => null,
      'window|start_dragging': () => null,
      'store|get': () => null,
      'store|set': () => null,
    });
    await expect(dialog.open({ directory: true })).resolves.toBe('/home/u/x');
    await expect(dialog.save({ defaultPath: '/home/u/p.svg' })).resolves.toBeNull();
    await expect(dialog.ask('Sure?')).resolves.toBe(true);
    await expect(dialog.confirm('Sure?')).resolves.toBe(false);
    await expect(autostart.isEnabled()).resolves.toBe(true);
    await expect(notification.sendNotification('T', 'B')).resolves.toBe(7);
    await shell.openUrl('https://tavelbrook.app/');
    await mainWindow.startDragging();
    await expect(openStore().get('tb-theme')).resolves.toBeUndefined();
    await openStore().set('tb-theme', 'dark');
    expect(fake.calls).toEqual([
      { kind: 'plugin', group: 'dialog', command: 'open', args: { directory: true } },
      { kind: 'plugin', group: 'dialog', command: 'save', args: { defaultPath: '/home/u/p.svg' } },
      { kind: 'plugin', group: 'dialog', command: 'message', args: { message: 'Sure?', buttons: 'yes_no' } },
      { kind: 'plugin', group: 'dialog', command: 'message', args: { message: 'Sure?', buttons: 'ok_cancel' } },
      { kind: 'plugin', group: 'autostart', command: 'is_enabled', args: {} },
      { kind: 'plugin', group: 'notification', command: 'notify', args: { title: 'T', body: 'B' } },
      { kind: 'plugin', group: 'shell', command: 'open', args: { url: 'https://tavelbrook.app/' } },
      { kind: 'plugin', group: 'window', command: 'start_dragging', args: {} },
      { kind: 'plugin', group: 'store', command: 'get', args: { file: 'settings.json', key: 'tb-theme' } },
      { kind: 'plugin', group: 'store', command: 'set', args: { file: 'settings.json', key: 'tb-theme', value: 'dark' } },
    ]);
  });

  it('pass refusals through as failures', async () => {
    installFakeNative({
      'shell|open': () => {
        throw new FakeFailure('url not allowed on the configured scope: https://example.com/');
      },
    });
    const err = await shell.openUrl('https://example.com/').catch((e: unknown) => e);
    expect(err).toBeInstanceOf(NativeCallError);
    expect((err as NativeCallError).failure).toMatch(/not allowed/);
  });
});

describe('http client', () => {
  it('opens, sends and reads one request', async () => {
    const fake = installFakeNative({
      'http|fetch': () => 4,
      'http|fetch_send': () => ({
        status: 200,
        statusText: 'OK',
        url: 'https://api.openai.com/v1/chat/completions',
        headers: [['Content-Type', 'application/json']],
      }),
      'http|fetch_read_body': () => '{"choices":[]}',
    });
    const res = await http.fetch('https://api.openai.com/v1/chat/completions', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: '{}',
    });
    expect(res.ok).toBe(true);
    expect(res.headers.get('content-type')).toBe('application/json');
    await expect(res.json()).resolves.toEqual({ choices: [] });
    expect(fake.calls.map((c) => (c.kind === 'plugin' ? c.command : c.name))).toEqual([
      'fetch',
      'fetch_send',
      'fetch_read_body',
    ]);
    expect(fake.calls[0].args).toEqual({
      url: 'https://api.openai.com/v1/chat/completions',
      method: 'POST',
      headers: [['Content-Type', 'application/json']],
      body: '{}',
    });
  });

  it('a status of 400 or more is a response, not a failure', async () => {
    installFakeNative({
      'http|fetch': () => 1,
      'http|fetch_send': () => ({ status: 404, statusText: 'Not Found', url: 'u', headers: [] }),
      'http|fetch_read_body': () => 'nope',
    });
    const res = await http.fetch('https://tavelbrook.app/v2-availability.json');
    expect(res.ok).toBe(false);
    await expect(res.text()).resolves.toBe('nope');
  });

  it('a request that outlives its time-out fails as a browser fetch does, and the time-out reaches the program', async () => {
    const fake = installFakeNative({
      'http|fetch': () => 5,
      'http|fetch_send': () => {
        throw new FakeFailure({ kind: 'timeout', message: 'request timed out after 2000 ms' });
      },
    });
    const err = await http.fetch('https://tavelbrook.app/v2-availability.json', { timeout: 2000 }).catch((e: unknown) => e);
    expect(err).toBeInstanceOf(DOMException);
    expect((err as DOMException).name).toBe('TimeoutError');
    expect(fake.calls[0].args).toMatchObject({ timeout: 2000 });
  });

  it('an unreachable peer is a network error the AI panel names; other failures stay as the program said', async () => {
    const cases: [unknown, string][] = [
      [{ kind: 'network', message: "HTTP request failed: Couldn't connect to server" },
        'Could not reach Ollama (local). Check your internet connection.'],
      ['url not allowed on the configured scope: http://localhost:9999/',
        'Error: url not allowed on the configured scope: http://localhost:9999/'],
    ];
    for (const [failure, shown] of cases) {
      installFakeNative({
        'http|fetch': () => 3,
        'http|fetch_send': () => {
          throw new FakeFailure(failure as string);
        },
      });
      const err = await http.fetch('http://localhost:11434/v1/chat/completions').catch((e: unknown) => e);
      expect(describeAiError(err, 'ollama')).toBe(shown);
    }
  });

  it('cancels the request when aborted', async () => {
    let release: (v: unknown) => void = () => undefined;
    const fake = installFakeNative({
      'http|fetch': () => 9,
      'http|fetch_send': () => new Promise((r) => (release = r)),
      'http|fetch_cancel': () => null,
    });
    const controller = new AbortController();
    const pending = http.fetch('http://localhost:11434/v1/models', { signal: controller.signal });
    await new Promise((r) => setTimeout(r, 0));
    controller.abort();
    release({ status: 200, statusText: 'OK', url: 'u', headers: [] });
    await expect(pending).rejects.toMatchObject({ name: 'AbortError' });
    expect(fake.calls.some((c) => c.kind === 'plugin' && c.command === 'fetch_cancel')).toBe(true);
  });
});

describe('events', () => {
  it('deep links: start links are asked for, later ones arrive as events', async () => {
    installFakeNative({ 'deep-link|get_current': () => ['tavelbrook://open?pattern=a'] });
    await expect(deepLink.getCurrent()).resolves.toEqual(['tavelbrook://open?pattern=a']);
    const seen: string[][] = [];
    const stop = await deepLink.onOpenUrl((urls) => seen.push(urls));
    dispatchNativeEvent('deep-link', ['tavelbrook://add?pattern=b']);
    stop();
    dispatchNativeEvent('deep-link', ['tavelbrook://add?pattern=c']);
    expect(seen).toEqual([['tavelbrook://add?pattern=b']]);
  });

  it('global shortcut handler sees only its own chord, until unregistered', async () => {
    installFakeNative({ 'global-shortcut|register': () => null, 'global-shortcut|unregister': () => null });
    const seen: string[] = [];
    await globalShortcut.register('Control+Alt+R', (e) => seen.push(`${e.shortcut} ${e.state}`));
    dispatchNativeEvent('global-shortcut', { shortcut: 'Control+Alt+R', state: 'Pressed' });
    dispatchNativeEvent('global-shortcut', { shortcut: 'Control+Alt+X', state: 'Pressed' });
    await globalShortcut.unregister('Control+Alt+R');
    dispatchNativeEvent('global-shortcut', { shortcut: 'Control+Alt+R', state: 'Pressed' });
    expect(seen).toEqual(['Control+Alt+R Pressed']);
  });
});

describe('updater', () => {
  it('gives null when current and an update object otherwise', async () => {
    const fake = installFakeNative({ 'updater|check': () => null });
    await expect(updater.check()).resolves.toBeNull();
    fake.on('updater|check', () => ({ version: '0.1.0', currentVersion: '0.0.26', notes: 'n', date: 'd' }));
    fake.on('updater|download_and_install', () => {
      throw new FakeFailure('update refused: the update signature does not match the file');
    });
    const update = await updater.check();
    expect(update?.version).toBe('0.1.0');
    await expect(update?.downloadAndInstall()).rejects.toBeInstanceOf(NativeCallError);
  });
});
