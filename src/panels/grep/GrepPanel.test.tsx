import { act, cleanup, fireEvent, screen, waitFor } from '@testing-library/react';
import { FakeFailure, installFakeNative, uninstallFakeNative, type FakeNative } from '../../platform/fakeNative';
import { useInterfaceStore } from '../../state/store';
import { renderInLocale, renderShell, resetShell, stubDarkScheme } from '../../shell/testing';
import { GrepPanel } from './GrepPanel';
import { relativePath } from './grepText';

let fake: FakeNative;
const FOLDER = '/home/ann/projects';

beforeEach(() => {
  resetShell();
  stubDarkScheme(false);
  fake = installFakeNative({
    'dialog|open': () => FOLDER,
    'notification|is_permission_granted': () => true,
    'notification|notify': () => 1,
  });
});
afterEach(() => {
  cleanup();
  uninstallFakeNative();
});

const calls = (name: string) => fake.calls.filter((c) => c.kind === 'command' && c.name === name).map((c) => c.args);
const plugin = (key: string) =>
  fake.calls.filter((c) => c.kind === 'plugin' && `${c.group}|${c.command}` === key).map((c) => c.args);

function deferred<T>() {
  let resolve: (v: T) => void = () => {};
  let reject: (e: unknown) => void = () => {};
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

const hits = (n: number) =>
  Array.from({ length: n }, (_, i) => ({ file: `${FOLDER}/src/f${i}.txt`, line: i + 1, content: `line ${i}` }));

function setPattern(pattern: string, flags: string[] = []) {
  act(() => useInterfaceStore.getState().importRegex(pattern, flags, 'python'));
}

async function pickFolder() {
  await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Pick Folder' })));
  await screen.findByRole('button', { name: `Folder to search: ${FOLDER}` });
}

const pressSearch = () => act(async () => fireEvent.click(screen.getByRole('button', { name: /^Search|^Searching/ })));

describe('file search panel', () => {
  it('asks the folder dialog in directory mode and shows the last path component', async () => {
    setPattern('a+');
    renderInLocale(<GrepPanel />);
    await pickFolder();
    expect(plugin('dialog|open')).toEqual([{ directory: true, title: 'Select folder to search' }]);
    expect(screen.getByRole('button', { name: `Folder to search: ${FOLDER}` }).textContent).toBe('projects');
    expect(screen.getByTestId('grep-query').textContent).toBe('/a+/');
  });

  it('keeps the folder when the dialog is cancelled or fails', async () => {
    renderInLocale(<GrepPanel />);
    await pickFolder();
    fake.on('dialog|open', () => null);
    await act(async () => fireEvent.click(screen.getByRole('button', { name: `Folder to search: ${FOLDER}` })));
    fake.on('dialog|open', () => {
      throw new Error('no portal');
    });
    await act(async () => fireEvent.click(screen.getByRole('button', { name: `Folder to search: ${FOLDER}` })));
    expect(screen.getByRole('button', { name: `Folder to search: ${FOLDER}` })).toBeTruthy();
  });

  it('refuses to search without a folder or without a pattern, calling nothing', async () => {
    setPattern('x');
    renderInLocale(<GrepPanel />);
    await pressSearch();
    expect(screen.getByRole('alert').textContent).toBe('No folder selected');

    act(() => useInterfaceStore.getState().importRegex('', [], 'python'));
    expect(screen.getByText(/Build a pattern first;/)).toBeTruthy();
    await pickFolder();
    await pressSearch();
    expect(screen.getByRole('alert').textContent).toBe('Build a pattern first');
    expect(calls('grep_files')).toEqual([]);
  });

  it('sends folder, pattern as shown and joined flags, no flavour, and lists hits below the folder', async () => {
    const reply = deferred<unknown>();
    fake.on('grep_files', () => reply.promise);
    setPattern('\\d+', ['i', 'm']);
    renderInLocale(<GrepPanel />);
    await pickFolder();
    await pressSearch();
    expect(calls('grep_files')).toEqual([{ directory: FOLDER, pattern: '\\d+', flags: 'im' }]);
    expect(screen.getByRole('button', { name: /Searching\.\.\./ })).toBeTruthy();
    expect(screen.getByText('Scanning files in projects...')).toBeTruthy();

    await act(async () => reply.resolve([{ file: `${FOLDER}/src/a.txt`, line: 12, content: 'id 42' }]));
    expect(screen.getByText('1 match found')).toBeTruthy();
    expect(screen.getByText('src/a.txt:12')).toBeTruthy();
    expect(screen.getByText('id 42')).toBeTruthy();
    expect(screen.queryByText(/Scanning/)).toBeNull();
    expect(screen.getByRole('button', { name: /^Search$/ })).toBeTruthy();
    await waitFor(() => expect(plugin('notification|notify')).toEqual([{ title: 'File search complete', body: '1 matches found' }]));
  });

  it.each([
    [200, '200+ matches found'],
    [199, '199 matches found'],
  ])('words %i hits as "%s" in the list and the notification', async (n, text) => {
    fake.on('grep_files', () => hits(n));
    setPattern('line');
    renderInLocale(<GrepPanel />);
    await pickFolder();
    await pressSearch();
    expect(screen.getByText(text)).toBeTruthy();
    expect(screen.getAllByRole('listitem')).toHaveLength(n);
    await waitFor(() => expect(plugin('notification|notify')).toEqual([{ title: 'File search complete', body: text }]));
  });

  it('names the whole folder when nothing matched', async () => {
    fake.on('grep_files', () => []);
    setPattern('zzz');
    renderInLocale(<GrepPanel />);
    await pickFolder();
    await pressSearch();
    expect(screen.getByRole('status').textContent).toBe(`No matches found in ${FOLDER}`);
    await waitFor(() => expect(plugin('notification|notify')).toEqual([{ title: 'File search complete', body: 'No matches found' }]));
  });

  it.each([
    ['a folder outside the home folder', { kind: 'Other', message: 'Path is outside the allowed user-home root' }, 'Error: Path is outside the allowed user-home root'],
    ['a pattern the engine refuses', { kind: 'InvalidPattern', message: 'unclosed group' }, 'Error: unclosed group'],
    ['a plain message', 'grep_files failed: boom', 'Error: grep_files failed: boom'],
  ])('shows %s as an error and sends no notification', async (_name, failure, text) => {
    fake.on('grep_files', () => {
      throw new FakeFailure(failure);
    });
    setPattern('(a');
    renderInLocale(<GrepPanel />);
    await pickFolder();
    await pressSearch();
    expect(screen.getByRole('alert').textContent).toBe(text);
    expect(screen.getByRole('button', { name: /^Search$/ })).toBeTruthy();
    expect(plugin('notification|notify')).toEqual([]);
  });

  it('shows an engine message of several lines as written, its caret line under the pattern', async () => {
    const message = 'Regex error: regex parse error:\n    [\\w-.]+\n     ^^\nerror: invalid range boundary, must be a literal';
    fake.on('grep_files', () => {
      throw new FakeFailure({ kind: 'InvalidPattern', message });
    });
    setPattern('[\\w-.]+');
    renderInLocale(<GrepPanel />);
    await pickFolder();
    await pressSearch();
    const alert = screen.getByRole('alert');
    expect(alert.textContent).toBe(`Error: ${message}`);
    expect(alert.classList.contains('message-lines')).toBe(true);
  });

  it('drops the reply of an older search when a newer one was started', async () => {
    const replies: ReturnType<typeof deferred<unknown>>[] = [];
    fake.on('grep_files', () => {
      const d = deferred<unknown>();
      replies.push(d);
      return d.promise;
    });
    setPattern('x');
    renderInLocale(<GrepPanel />);
    await pickFolder();
    await pressSearch();
    await pressSearch();
    expect(replies).toHaveLength(2);
    await act(async () => replies[1].resolve(hits(2)));
    await act(async () => replies[0].reject(new FakeFailure({ kind: 'Other', message: 'old' })));
    expect(screen.getByText('2 matches found')).toBeTruthy();
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('drops the outcome when the panel was closed, and reopens empty', async () => {
    const reply = deferred<unknown>();
    fake.on('grep_files', () => reply.promise);
    act(() => useInterfaceStore.getState().setActivePanel('grep'));
    setPattern('x');
    renderShell();
    await pickFolder();
    await pressSearch();
    act(() => useInterfaceStore.getState().setActivePanel(null));
    await act(async () => reply.resolve(hits(3)));
    act(() => useInterfaceStore.getState().setActivePanel('grep'));
    expect(screen.getByRole('button', { name: 'Pick Folder' })).toBeTruthy();
    expect(screen.queryByText(/matches found/)).toBeNull();
    expect(plugin('notification|notify')).toEqual([]);
  });

  it('speaks the chosen language', () => {
    renderInLocale(<GrepPanel />, 'de');
    expect(screen.getByRole('button', { name: 'Ordner wählen' })).toBeTruthy();
    expect(screen.getByRole('button', { name: /Suchen/ })).toBeTruthy();
  });
});

describe('hit paths', () => {
  it.each([
    ['/home/a/p/src/a.txt', '/home/a/p', 'src/a.txt'],
    ['/home/a/p/src/a.txt', '/home/a/p/', 'src/a.txt'],
    ['/home/a/pq/a.txt', '/home/a/p', '/home/a/pq/a.txt'],
    ['/real/p/a.txt', '/home/a/link', '/real/p/a.txt'],
  ])('%s under %s reads %s', (file, folder, shown) => {
    expect(relativePath(file, folder)).toBe(shown);
  });
});
