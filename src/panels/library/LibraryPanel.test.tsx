import { act, cleanup, fireEvent, screen, within } from '@testing-library/react';
import { renderInLocale, resetShell } from '../../shell/testing';
import { useInterfaceStore } from '../../state/store';
import type { SavedPattern } from '../../library/types';
import { LibraryPanel } from './LibraryPanel';

const s = () => useInterfaceStore.getState();
const entry = (i: number, over: Partial<SavedPattern> = {}): SavedPattern => ({
  id: `p_${i}`, name: `entry ${i}`, pattern: `a${i}`, flags: [], flavor: 'javascript', testText: '', createdAt: Date.UTC(2024, 0, 15, 12),
  folderId: null, tags: [], ...over,
});

let observers: { cb: IntersectionObserverCallback }[] = [];
beforeEach(() => {
  resetShell();
  act(() => useInterfaceStore.setState({ savedPatterns: [], folders: [] }));
  observers = [];
  (globalThis as { IntersectionObserver?: unknown }).IntersectionObserver = class {
    constructor(cb: IntersectionObserverCallback) { observers.push({ cb }); }
    observe() {}
    disconnect() {}
  };
});
afterEach(() => {
  cleanup();
  delete (globalThis as { IntersectionObserver?: unknown }).IntersectionObserver;
});

const count = () => document.querySelector('[data-library-count]')?.textContent;

describe('library panel', () => {
  it('shows cards with slashes only for slash flavours, the date in British order, and no flavour section for one flavour', () => {
    act(() => useInterfaceStore.setState({ savedPatterns: [
      entry(1, { pattern: 'abc', flags: ['g', 'i'] }), entry(2, { pattern: 'abc' }),
    ] }));
    renderInLocale(<LibraryPanel />, 'de');
    expect(screen.getByText('/abc/gi')).toBeTruthy();
    expect(screen.getAllByText('15 Jan 2024')).toHaveLength(2);
    expect(screen.queryByText('Varianten')).toBeNull();
    cleanup();
    act(() => useInterfaceStore.setState({ savedPatterns: [entry(3, { pattern: 'abc', flavor: 'python', flags: ['i'] }), entry(4)] }));
    renderInLocale(<LibraryPanel />);
    expect(screen.getByText('abc')).toBeTruthy();
    expect(screen.getByRole('button', { name: /Flavors/ })).toBeTruthy();
  });

  it('a stale flavour filter still applies when its section is hidden', () => {
    act(() => {
      useInterfaceStore.setState({ savedPatterns: [entry(1), entry(2)] });
      s().toggleFlavor('python');
    });
    renderInLocale(<LibraryPanel />);
    expect(count()).toBe('0 patterns');
    expect(screen.getByText('No patterns found')).toBeTruthy();
  });

  it('choosing a folder clears the tag; the header then names folder and tag', () => {
    act(() => {
      s().createFolder('Web');
      const f = s().folders[0].id;
      useInterfaceStore.setState({ savedPatterns: [entry(1, { folderId: f, tags: ['url'] }), entry(2, { tags: ['url'] })] });
      s().setSelectedTag('url');
    });
    renderInLocale(<LibraryPanel />);
    expect(count()).toBe('2 patterns tagged "url"');
    fireEvent.click(screen.getByRole('button', { name: 'Folders' }));
    fireEvent.click(within(screen.getByRole('tree')).getByText('Web'));
    expect(s().selectedTag).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Tags' }));
    fireEvent.click(screen.getByRole('button', { name: 'url' }));
    expect(count()).toBe('1 pattern in Web tagged "url"');
  });

  it('shows 20 cards, grows by 20 as "Loading more..." comes into view, and starts again on a new search', () => {
    act(() => useInterfaceStore.setState({ savedPatterns: Array.from({ length: 45 }, (_, i) => entry(i)) }));
    const { container } = renderInLocale(<LibraryPanel />);
    const cards = () => container.querySelectorAll('.lib-card').length;
    expect(cards()).toBe(20);
    expect(screen.getByText('Loading more...')).toBeTruthy();
    const reveal = () => act(() => observers.at(-1)!.cb([{ isIntersecting: true } as IntersectionObserverEntry], {} as IntersectionObserver));
    reveal();
    expect(cards()).toBe(40);
    reveal();
    expect(cards()).toBe(45);
    expect(screen.queryByText('Loading more...')).toBeNull();
    fireEvent.change(screen.getByRole('textbox', { name: 'Search patterns' }), { target: { value: 'entry' } });
    expect(cards()).toBe(20);
  });

  it('a new folder goes under the selected one; spaces make nothing; Escape discards', () => {
    act(() => s().createFolder('Parent'));
    renderInLocale(<LibraryPanel />);
    const newFolder = (name: string, key: string) => {
      fireEvent.click(screen.getByRole('button', { name: 'Create new folder' }));
      const field = screen.getByRole('textbox', { name: 'New folder name' });
      fireEvent.change(field, { target: { value: name } });
      fireEvent.keyDown(field, { key });
    };
    newFolder('   ', 'Enter');
    newFolder('Dropped', 'Escape');
    expect(s().folders).toHaveLength(1);
    newFolder('Top', 'Enter');
    fireEvent.click(screen.getByText('Parent'));
    newFolder('Child', 'Enter');
    expect(s().folders.map((f) => [f.name, f.parentId])).toEqual([['Parent', null], ['Top', null], ['Child', s().folders[0].id]]);
  });

  it('Escape in a rename keeps the typed text; Escape in the tag input discards it', () => {
    act(() => useInterfaceStore.setState({ savedPatterns: [entry(1)] }));
    renderInLocale(<LibraryPanel />);
    fireEvent.click(screen.getByRole('button', { name: 'entry 1' }));
    const name = screen.getByRole('textbox', { name: 'Pattern name' });
    fireEvent.change(name, { target: { value: 'renamed ' } });
    fireEvent.keyDown(name, { key: 'Escape' });
    expect(s().savedPatterns[0].name).toBe('renamed ');
    fireEvent.click(screen.getByRole('button', { name: 'Add tag' }));
    const tag = screen.getByRole('textbox', { name: 'Add tag' });
    fireEvent.change(tag, { target: { value: 'x' } });
    fireEvent.keyDown(tag, { key: 'Escape' });
    fireEvent.click(screen.getByRole('button', { name: 'Add tag' }));
    const tag2 = screen.getByRole('textbox', { name: 'Add tag' });
    fireEvent.change(tag2, { target: { value: ' web ' } });
    fireEvent.keyDown(tag2, { key: 'Enter' });
    expect(s().savedPatterns[0].tags).toEqual(['web']);
  });

  it('double-clicking a card loads it without flags its flavour lacks, with its sample text', () => {
    act(() => useInterfaceStore.setState({ savedPatterns: [entry(1, { pattern: 'a+b', flags: ['g', 'i', 'm'], flavor: 'postgresql', testText: 'aab' })] }));
    renderInLocale(<LibraryPanel />);
    fireEvent.doubleClick(screen.getByText('a+b'));
    expect([s().regexString, s().regex.flavor, s().regex.flags, s().testText]).toEqual(['a+b', 'postgresql', ['i'], 'aab']);
  });

  it.each(['Enter', ' '])('the key %j on a card\'s pattern loads it, as a double click does', (key) => {
    act(() => useInterfaceStore.setState({ savedPatterns: [entry(1, { pattern: 'c+d', flavor: 'python' })] }));
    renderInLocale(<LibraryPanel />);
    fireEvent.keyDown(screen.getByText('c+d'), { key });
    expect([s().regexString, s().regex.flavor]).toEqual(['c+d', 'python']);
  });

  it.each([
    ['a flavour name in another case', 'Python', 'python', ['i']],
    ['a flavour no flavour has', 'cobol', 'javascript', ['g', 'i']],
  ])('double-clicking a card stored with %s loads it in a flavour the editor knows', (_, stored, flavor, flags) => {
    act(() => useInterfaceStore.setState({ savedPatterns: [entry(1, { pattern: 'a+b', flags: ['g', 'i'], flavor: stored })] }));
    renderInLocale(<LibraryPanel />);
    fireEvent.doubleClick(screen.getByText('a+b'));
    expect([s().regex.flavor, s().regex.flags]).toEqual([flavor, flags]);
  });

  it.each([
    ['the card after it', 3, 'entry 1', 'entry 2'],
    ['the card before it, when it was the last', 3, 'entry 3', 'entry 2'],
    ['the search field, when it was the only one', 1, 'entry 1', null],
  ])('deleting a card from the keys hands the focus to %s', (_, n, gone, next) => {
    act(() => useInterfaceStore.setState({ savedPatterns: Array.from({ length: n }, (__, i) => entry(i + 1)) }));
    renderInLocale(<LibraryPanel />);
    const card = screen.getByRole('button', { name: gone }).closest('.lib-card') as HTMLElement;
    const trash = within(card).getByRole('button', { name: 'Delete' });
    trash.focus();
    fireEvent.click(trash);
    expect(s().savedPatterns.map((p) => p.name)).not.toContain(gone);
    expect(document.activeElement).toBe(next ? screen.getByRole('button', { name: next }) : screen.getByRole('textbox', { name: 'Search patterns' }));
  });

  it('Save Current saves the pattern field into the selected folder', () => {
    act(() => {
      s().importRegex('x+', ['g'], 'javascript');
      s().createFolder('F');
      s().setSelectedFolder(s().folders[0].id);
    });
    renderInLocale(<LibraryPanel />);
    fireEvent.click(screen.getByRole('button', { name: 'Save Current' }));
    const card = document.querySelector('.lib-card') as HTMLElement;
    expect(within(card).getByText('Untitled Pattern')).toBeTruthy();
    expect(s().savedPatterns[0].folderId).toBe(s().folders[0].id);
  });
});
