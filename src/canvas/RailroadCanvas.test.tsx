import { act, fireEvent, screen, within, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { generateBody } from '../model/generator';
import { installFakeNative, uninstallFakeNative } from '../platform/fakeNative';
import { renderShell, resetShell } from '../shell/testing';
import { useInterfaceStore } from '../state/store';
import { resetNodeClipboard } from './nodeKeys';
import { MAX_DRAWN_DEPTH } from './RailroadCanvas';

const state = () => useInterfaceStore.getState();
const text = () => generateBody(state().regex);
const canvas = () => screen.getByRole('application', { name: 'Regex railroad diagram' });
const block = (id: string) => canvas().querySelector<HTMLElement>(`[data-node-id="${id}"]`)!;
const zoomLabel = () => document.querySelector('[data-zoom-label]')!.textContent;

function load(pattern: string, flags: string[] = []) {
  act(() => state().importRegex(pattern, flags, 'javascript'));
}

beforeEach(() => {
  resetShell();
  resetNodeClipboard();
  installFakeNative({
    engine_available_for_flavor: () => false,
    engine_enabled_for_flavor: () => false,
  });
});
afterEach(() => uninstallFakeNative());

describe('railroad rendering', () => {
  it('shows the empty drop area and disables SVG, export and clear', () => {
    load('');
    renderShell();
    expect(screen.getByText('Drag elements here')).toBeTruthy();
    expect(screen.getByText('or use AI to generate')).toBeTruthy();
    expect((screen.getByTitle('Show as SVG') as HTMLButtonElement).disabled).toBe(true);
    expect((screen.getByTitle('Export diagram') as HTMLButtonElement).disabled).toBe(true);
    expect((screen.getByTitle('Clear the canvas') as HTMLButtonElement).disabled).toBe(true);
    expect(document.querySelector('.rail-flags')).toBeNull();
  });

  it('draws as deep as it safely can and shows a note for deeper patterns', () => {
    const nest = (n: number) => '('.repeat(n) + 'a' + ')'.repeat(n);
    load(nest(MAX_DRAWN_DEPTH + 1));
    renderShell();
    const note = canvas().querySelector('[data-canvas-too-deep]');
    expect(note?.textContent).toContain(`${MAX_DRAWN_DEPTH + 1} levels`);
    expect(canvas().querySelector('[data-node-id]')).toBeNull();
    // (How deep the page's own engine draws is measured in the window: the
    // test runner's stack is smaller.)
    load(nest(20));
    expect(canvas().querySelector('[data-canvas-too-deep]')).toBeNull();
    expect(canvas().querySelectorAll('[data-node-id]').length).toBe(21);
  });

  it('draws every node as a block carrying its id, with headings, negation and quantifier badges', () => {
    load('(a)(?:b)(c)\\D+\\B[^x]{2,5}?', ['g', 'i']);
    renderShell();
    for (const n of state().regex.body) expect(block(n.id)).toBeTruthy();
    const c = within(canvas());
    expect(c.getByText('Capturing #1:')).toBeTruthy();
    expect(c.getByText('Non-capturing:')).toBeTruthy();
    expect(c.getByText('Capturing #2:')).toBeTruthy();
    expect(c.getByRole('button', { name: 'Non Digit node' })).toBeTruthy();
    expect(c.getByText('1 or more')).toBeTruthy();
    expect(c.getByRole('button', { name: 'Non Word Boundary node' })).toBeTruthy();
    expect(c.getByText('None of:')).toBeTruthy();
    expect(c.getByText('2 through 5, lazy')).toBeTruthy();
    expect(document.querySelector('.rail-flags')!.textContent).toBe('/gi');
  });

  it('shows a class run collapsed and a single member as a plain pill', () => {
    load('[abc0-9][a]');
    renderShell();
    const run = screen.getByRole('button', { name: 'Run of 3 literal characters: a b c. Click to expand.' });
    expect(screen.getByRole('button', { name: 'range 0-9 node' })).toBeTruthy();
    expect(screen.getByRole('button', { name: '"a" node' })).toBeTruthy();
    fireEvent.click(run);
    expect(screen.getByRole('button', { name: '"b" node' })).toBeTruthy();
  });

  it('uses compact labels in icon mode', () => {
    load('\\B\\d');
    act(() => state().setSidebarMode('icon'));
    renderShell();
    expect(screen.getByRole('button', { name: 'Non \\b node' })).toBeTruthy();
    expect(screen.getByRole('button', { name: '\\d node' })).toBeTruthy();
    act(() => state().setSidebarMode('palette'));
    expect(screen.queryByRole('button', { name: 'Non \\b node' })).toBeNull();
    act(() => state().setSidebarMode('icon'));
    expect(screen.getByRole('button', { name: 'Non \\b node' })).toBeTruthy();
  });
});

describe('canvas keys and zoom', () => {
  it('zooms with keys, buttons and canvas-zoom events within 50–200 %', () => {
    load('a');
    renderShell();
    for (let i = 0; i < 11; i++) fireEvent.keyDown(canvas(), { key: '+' });
    expect(zoomLabel()).toBe('200%');
    expect((screen.getByTitle('Zoom in') as HTMLButtonElement).disabled).toBe(true);
    fireEvent.keyDown(canvas(), { key: '0' });
    expect(zoomLabel()).toBe('100%');
    act(() => {
      for (let i = 0; i < 6; i++) window.dispatchEvent(new CustomEvent('canvas-zoom', { detail: 'out' }));
    });
    expect(zoomLabel()).toBe('50%');
    expect((screen.getByTitle('Zoom out') as HTMLButtonElement).disabled).toBe(true);
    act(() => {
      window.dispatchEvent(new CustomEvent('canvas-zoom', { detail: 'sideways' }));
    });
    expect(zoomLabel()).toBe('50%');
    act(() => {
      window.dispatchEvent(new CustomEvent('canvas-zoom', { detail: 'reset' }));
    });
    expect(zoomLabel()).toBe('100%');
    const field = document.querySelector<HTMLTextAreaElement>('.regex-textarea');
    if (field) {
      fireEvent.keyDown(canvas(), { key: '+' });
      fireEvent.keyDown(field, { key: '0' });
      expect(zoomLabel()).toBe('115%');
    }
  });

  it('moves among top-level nodes only, and ArrowRight from inside a group goes to the first', () => {
    load('(a)b\\d');
    renderShell();
    const [g, b, d] = state().regex.body;
    const inner = g.type === 'group' ? g.children[0] : g;
    act(() => state().selectInPlace(inner.id));
    fireEvent.keyDown(canvas(), { key: 'ArrowRight' });
    expect(state().selectedId).toBe(g.id);
    fireEvent.keyDown(canvas(), { key: 'End' });
    expect(state().selectedId).toBe(d.id);
    fireEvent.keyDown(canvas(), { key: 'ArrowRight' });
    expect(state().selectedId).toBe(d.id);
    fireEvent.keyDown(canvas(), { key: 'ArrowLeft' });
    expect(state().selectedId).toBe(b.id);
    expect(state().activePanel).not.toBe('inspector');
  });

  it('Delete unwraps a group in place, and undo/redo go through the edit path', () => {
    load('x(ab)y');
    renderShell();
    const g = state().regex.body[1];
    act(() => state().selectInPlace(g.id));
    fireEvent.keyDown(canvas(), { key: 'Delete' });
    expect(text()).toBe('xaby');
    fireEvent.keyDown(window, { key: 'z', ctrlKey: true });
    expect(text()).toBe('x(ab)y');
    fireEvent.keyDown(window, { key: 'z', ctrlKey: true, shiftKey: true });
    expect(text()).toBe('xaby');
    fireEvent.click(screen.getByTitle('Undo'));
    expect(text()).toBe('x(ab)y');
  });

  it('deleting the only node by key clears everything that belonged to the pattern', () => {
    load('a');
    act(() => {
      state().setTestText('sample');
      state().setReplacePattern('$1');
      state().addAiMessage({ role: 'user', content: 'hi' });
    });
    renderShell();
    act(() => state().selectInPlace(state().regex.body[0].id));
    fireEvent.keyDown(canvas(), { key: 'Backspace' });
    expect(state().regex.body).toEqual([]);
    expect(state().testText).toBe('');
    expect(state().replacePattern).toBe('');
    expect(state().aiMessages).toEqual([]);
    expect(screen.getByText('Drag elements here')).toBeTruthy();
  });

  it('a click on a block selects it and opens the inspector; a click on empty canvas clears it', () => {
    load('ab\\d');
    renderShell();
    const d = state().regex.body[1];
    fireEvent.click(block(d.id));
    expect(state().selectedId).toBe(d.id);
    expect(state().activePanel).toBe('inspector');
    expect(block(d.id).getAttribute('aria-pressed')).toBe('true');
    fireEvent.click(canvas());
    expect(state().selectedId).toBeNull();
    fireEvent.click(block(d.id), { shiftKey: true });
    expect(state().helpSectionId).toBe('digit');
    expect(state().selectedId).toBeNull();
  });
});

describe('window node keys', () => {
  it('mod+D duplicates a class deeply, with fresh ids', () => {
    load('[ab]');
    renderShell();
    const cls = state().regex.body[0];
    act(() => state().selectInPlace(cls.id));
    fireEvent.keyDown(window, { key: 'd', ctrlKey: true });
    expect(text()).toBe('[ab][ab]');
    const copy = state().regex.body[1];
    expect(state().selectedId).toBe(copy.id);
    const member = copy.type === 'class' ? copy.children[0] : copy;
    act(() => state().removeNode(member.id));
    expect(text()).toBe('[ab][b]');
  });

  it('mod+C then mod+V with nothing selected appends a copy', () => {
    load('a\\d');
    renderShell();
    act(() => state().selectInPlace(state().regex.body[1].id));
    fireEvent.keyDown(window, { key: 'c', ctrlKey: true });
    act(() => state().clearSelection());
    fireEvent.keyDown(window, { key: 'v', ctrlKey: true });
    expect(text()).toBe('a\\d\\d');
  });

  it('Shift+Delete outside the canvas removes a group whole; Delete keeps its children', () => {
    load('(ab)c');
    renderShell();
    act(() => state().selectInPlace(state().regex.body[0].id));
    fireEvent.keyDown(window, { key: 'Delete', shiftKey: true });
    expect(text()).toBe('c');
    expect(state().selectedId).toBeNull();
    load('(ab)c');
    act(() => state().selectInPlace(state().regex.body[0].id));
    fireEvent.keyDown(window, { key: 'Delete' });
    expect(text()).toBe('abc');
  });

  it('says the name of the block the arrow keys select, also when the next one is named alike', async () => {
    load('\\d\\d(x)');
    renderShell();
    const said = () => document.querySelector('[data-canvas-announcer]')!.textContent;
    fireEvent.keyDown(canvas(), { key: 'ArrowRight' });
    await waitFor(() => expect(said()).toBe(block(state().regex.body[0].id).getAttribute('aria-label')));
    // The live region must change to be read again: it is emptied before the next block's name.
    fireEvent.keyDown(canvas(), { key: 'ArrowRight' });
    expect(said()).toBe('');
    await waitFor(() => expect(said()).toBe(block(state().regex.body[1].id).getAttribute('aria-label')));
    fireEvent.keyDown(canvas(), { key: 'ArrowRight' });
    await waitFor(() => expect(said()).toMatch(/group/));
  });

  it('a block deleted while it holds the focus hands the focus to the canvas', () => {
    load('ab(c)d');
    renderShell();
    const group = state().regex.body[1].id;
    fireEvent.click(block(group));
    block(group).focus();
    fireEvent.keyDown(block(group), { key: 'Delete' });
    expect(text()).toBe('abcd');
    expect(document.activeElement).toBe(canvas());
  });

  it('Backspace and Delete in a control that takes keys leave the selected node alone', () => {
    load('x\\d{12,15}y');
    renderShell();
    const d = state().regex.body[1];
    fireEvent.click(block(d.id));
    const controls = [
      screen.getByRole('spinbutton', { name: 'Minimum repetitions' }),
      screen.getByLabelText('Element type'),
    ];
    fireEvent.contextMenu(block(d.id), { clientX: 10, clientY: 10 });
    const menu = screen.getByRole('menu', { name: 'Digit' });
    fireEvent.pointerEnter(within(menu).getByText('Quantifier').closest('[role="menuitem"]')!);
    fireEvent.click(screen.getByText('Range {n,m}…'));
    const min = screen.getByRole('spinbutton', { name: 'Min' });
    controls.push(min, within(min).getByRole('button', { name: 'Min +' }));
    for (const control of controls) {
      for (const key of ['Backspace', 'Delete']) {
        control.focus();
        fireEvent.keyDown(control, { key });
        expect([control.getAttribute('aria-label'), key, text(), state().selectedId])
          .toEqual([control.getAttribute('aria-label'), key, 'x\\d{12,15}y', d.id]);
      }
    }
  });
});

describe('context menu', () => {
  it('offers no editable value and no negation on a dot, no quantifier on an anchor', () => {
    load('.^');
    renderShell();
    const [dot, anchor] = state().regex.body;
    fireEvent.contextMenu(block(dot.id), { clientX: 40, clientY: 50 });
    const menu = screen.getByRole('menu', { name: 'Any Character' });
    const edit = within(menu).getByText('Edit value…').closest('[role="menuitem"]')!;
    expect(edit.getAttribute('aria-disabled')).toBe('true');
    expect(within(menu).getByText('no editable value')).toBeTruthy();
    expect(within(menu).queryByText('Negate')).toBeNull();
    act(() => state().closeContextMenu());
    fireEvent.contextMenu(block(anchor.id), { clientX: 40, clientY: 50 });
    expect(within(screen.getByRole('menu', { name: 'Start of Line' })).queryByText('Quantifier')).toBeNull();
  });

  it('negates a word boundary and back', () => {
    load('\\b');
    renderShell();
    const id = state().regex.body[0].id;
    fireEvent.contextMenu(block(id), { clientX: 10, clientY: 10 });
    fireEvent.click(screen.getByText('Negate'));
    expect(text()).toBe('\\B');
    expect(state().contextMenu).toBeNull();
    fireEvent.contextMenu(block(id), { clientX: 10, clientY: 10 });
    fireEvent.click(screen.getByText('Remove negation'));
    expect(text()).toBe('\\b');
  });

  it('sets quantifiers, and possessive follows the flavour', () => {
    load('a+');
    renderShell();
    const id = state().regex.body[0].id;
    fireEvent.contextMenu(block(id), { clientX: 10, clientY: 10 });
    fireEvent.pointerEnter(screen.getByText('Quantifier').closest('[role="menuitem"]')!);
    const possessive = screen.getByText('Possessive').closest('[role="menuitem"]')!;
    expect(possessive.getAttribute('aria-disabled')).toBe('true');
    expect(screen.getByText('not supported in javascript')).toBeTruthy();
    expect(screen.getByText('✓ One or more (+)')).toBeTruthy();
    fireEvent.click(screen.getByText('Optional (?)'));
    expect(text()).toBe('a?');
    act(() => state().setFlavor('php'));
    fireEvent.contextMenu(block(id), { clientX: 10, clientY: 10 });
    fireEvent.pointerEnter(screen.getByText('Quantifier').closest('[role="menuitem"]')!);
    expect(screen.getByText('Possessive').closest('[role="menuitem"]')!.getAttribute('aria-disabled')).toBeNull();
  });

  it('opens the range editor with the current bounds and sets a range on Done', () => {
    load('a{2,}');
    renderShell();
    const id = state().regex.body[0].id;
    fireEvent.contextMenu(block(id), { clientX: 10, clientY: 10 });
    fireEvent.pointerEnter(screen.getByText('Quantifier').closest('[role="menuitem"]')!);
    fireEvent.click(screen.getByText('Range {n,m}…'));
    expect(screen.getByRole('spinbutton', { name: 'Min' }).getAttribute('aria-valuenow')).toBe('2');
    // The editor takes the focus from the item it replaced; Cancel gives it back to the items.
    expect(document.activeElement).toBe(screen.getByRole('spinbutton', { name: 'Min' }));
    fireEvent.click(screen.getByText('Cancel'));
    expect(document.activeElement?.getAttribute('role')).toBe('menuitem');
    fireEvent.pointerEnter(screen.getByText('Quantifier').closest('[role="menuitem"]')!);
    fireEvent.click(screen.getByText('Range {n,m}…'));
    // Tab goes round the editor's controls and leaves the menu open.
    const tab = (shiftKey = false) => fireEvent.keyDown(document.activeElement!, { key: 'Tab', shiftKey });
    tab();
    expect(document.activeElement).toBe(screen.getByRole('switch', { name: 'Unbounded' }));
    tab(true);
    tab(true);
    expect(document.activeElement).toBe(screen.getByText('Done'));
    expect(state().contextMenu).not.toBeNull();
    expect(screen.getByText('unbounded')).toBeTruthy();
    fireEvent.click(screen.getByRole('switch', { name: 'Unbounded' }));
    expect(screen.getByRole('spinbutton', { name: 'Max' }).getAttribute('aria-valuenow')).toBe('3');
    fireEvent.click(screen.getByText('Done'));
    expect(text()).toBe('a{2,3}');
    expect(state().contextMenu).toBeNull();
    // Enter on a stepper takes the range.
    fireEvent.contextMenu(block(id), { clientX: 10, clientY: 10 });
    fireEvent.pointerEnter(screen.getByText('Quantifier').closest('[role="menuitem"]')!);
    fireEvent.click(screen.getByText('Range {n,m}…'));
    fireEvent.keyDown(document.activeElement!, { key: 'ArrowUp' });
    fireEvent.keyDown(document.activeElement!, { key: 'Enter' });
    expect(text()).toBe('a{3}');
  });

  it('wraps, inserts and duplicates through the store', () => {
    load('\\d');
    renderShell();
    const id = state().regex.body[0].id;
    fireEvent.contextMenu(block(id), { clientX: 10, clientY: 10 });
    fireEvent.pointerEnter(screen.getByText('Wrap in').closest('[role="menuitem"]')!);
    fireEvent.click(screen.getByText('Neg. lookahead'));
    expect(text()).toBe('(?!\\d)');
    fireEvent.contextMenu(block(id), { clientX: 10, clientY: 10 });
    fireEvent.pointerEnter(screen.getByText('Insert before').closest('[role="menuitem"]')!);
    fireEvent.click(screen.getByText('Literal text'));
    expect(text()).toBe('(?!text\\d)');
    fireEvent.contextMenu(block(id), { clientX: 10, clientY: 10 });
    fireEvent.click(screen.getByText('Duplicate'));
    expect(text()).toBe('(?!text\\d\\d)');
  });

  it('on a class member offers only what a class holds, and no wrapping', () => {
    load('[a]');
    renderShell();
    const cls = state().regex.body[0];
    const member = cls.type === 'class' ? cls.children[0] : cls;
    const item = (menu: HTMLElement, label: string) => within(menu).getByText(label).closest('[role="menuitem"]')!;
    fireEvent.contextMenu(block(member.id), { clientX: 10, clientY: 10 });
    const menu = screen.getByRole('menu', { name: 'Literal' });
    expect(item(menu, 'Wrap in').getAttribute('aria-disabled')).toBe('true');
    fireEvent.pointerEnter(item(menu, 'Wrap in'));
    expect(within(menu).queryByText('Lookahead')).toBeNull();
    fireEvent.pointerEnter(item(menu, 'Insert after'));
    const disabled = ['Literal text', 'Any character', 'Digit (\\d)', 'Character class', 'Group']
      .map((label) => item(menu, label).getAttribute('aria-disabled') === 'true');
    expect(disabled).toEqual([false, true, false, true, true]);
    fireEvent.click(within(menu).getByText('Any character'));
    expect(text()).toBe('[a]');
    fireEvent.click(within(menu).getByText('Digit (\\d)'));
    expect(text()).toBe('[a\\d]');
  });

  it('is worked with the keys: travel, a submenu in and out, an action, the focus back on the block', () => {
    load('\\d');
    renderShell();
    const id = state().regex.body[0].id;
    fireEvent.contextMenu(block(id), { clientX: 10, clientY: 10 });
    const menu = screen.getByRole('menu', { name: 'Digit' });
    expect(document.activeElement).toBe(menu);
    const focusedLabel = () => document.activeElement!.querySelector('.menu-item-label')?.textContent;
    const key = (k: string) => fireEvent.keyDown(document.activeElement!, { key: k });
    key('ArrowDown');
    const first = focusedLabel();
    key('ArrowUp');
    key('Home');
    expect(focusedLabel()).toBe(first);
    for (let i = 0; i < 20 && focusedLabel() !== 'Wrap in'; i++) key('ArrowDown');
    expect(focusedLabel()).toBe('Wrap in');
    key('ArrowRight');
    const submenu = screen.getAllByRole('menu').find((m) => m !== menu)!;
    expect(submenu.contains(document.activeElement)).toBe(true);
    key('Escape');
    expect(focusedLabel()).toBe('Wrap in');
    expect(state().contextMenu).not.toBeNull();
    key('Enter');
    for (let i = 0; i < 20 && focusedLabel() !== 'Neg. lookahead'; i++) key('ArrowDown');
    key('Enter');
    expect(text()).toBe('(?!\\d)');
    expect(state().contextMenu).toBeNull();
    expect(document.activeElement).toBe(block(id));
  });

  it('leaves the menu on Tab, and a disabled item takes no focus', () => {
    load('.');
    renderShell();
    const id = state().regex.body[0].id;
    fireEvent.contextMenu(block(id), { clientX: 10, clientY: 10 });
    const menu = screen.getByRole('menu', { name: 'Any Character' });
    const disabled = within(menu).getByText('Edit value…').closest('[role="menuitem"]')!;
    for (let i = 0; i < 12; i++) {
      fireEvent.keyDown(document.activeElement!, { key: 'ArrowDown' });
      expect(document.activeElement).not.toBe(disabled);
    }
    fireEvent.keyDown(document.activeElement!, { key: 'Tab' });
    expect(state().contextMenu).toBeNull();
    expect(document.activeElement).toBe(block(id));
  });

  it('keeps the menu 8 px inside the window', async () => {
    const { placeWithin } = await import('./menu/NodeContextMenu');
    expect(placeWithin(1000, 780, 220, 300, 1024, 800)).toEqual({ left: 796, top: 492 });
    expect(placeWithin(2, 2, 220, 300, 1024, 800)).toEqual({ left: 8, top: 8 });
  });
});

describe('inline editor', () => {
  const editNode = (id: string, name: string) => {
    fireEvent.contextMenu(block(id), { clientX: 10, clientY: 10 });
    fireEvent.click(screen.getByText('Edit value…'));
    return within(screen.getByRole('dialog', { name: `Edit ${name}` }));
  };

  it('changes a node\'s type with the type picker and follows the new node', () => {
    load('a');
    renderShell();
    const editor = editNode(state().regex.body[0].id, 'Literal');
    fireEvent.change(editor.getByRole('combobox', { name: 'Element type' }), { target: { value: 'digit' } });
    expect(text()).toBe('\\d');
    const next = state().regex.body[0].id;
    expect(state().inlineEditNodeId).toBe(next);
    expect(screen.getByRole('dialog').getAttribute('aria-label')).toMatch(/^Edit /);
  });

  it('opened with Enter takes the focus into its first control, and Escape gives it back to the block', () => {
    load('ab\\d');
    renderShell();
    const id = state().regex.body[0].id;
    block(id).focus();
    fireEvent.keyDown(block(id), { key: 'Enter' });
    expect(document.activeElement).toBe(screen.getByRole('combobox', { name: 'Element type' }));
    fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
    expect(state().inlineEditNodeId).toBeNull();
    expect(document.activeElement).toBe(block(id));
  });

  it('offers the inspector\'s editors: a class can change its members\' negation and a back-reference its mode', () => {
    load('(a)[ab]\\1', [], );
    act(() => state().setFlavor('pcre'));
    renderShell();
    const [, cls, ref] = state().regex.body;
    let editor = editNode(cls.id, 'Character Class');
    fireEvent.click(editor.getByRole('switch', { name: 'Negate the class' }));
    expect(text()).toBe('(a)[^ab]\\1');
    act(() => state().closeInlineEditor());
    editor = editNode(ref.id, 'Back Reference');
    fireEvent.change(editor.getByRole('combobox', { name: 'Reference mode' }), { target: { value: 'pattern' } });
    expect(state().regex.body[2]).toMatchObject({ type: 'backReference', mode: 'pattern' });
  });

  it('has no type picker on a range, posix class or conditional, and Enter in a field closes it', () => {
    load('[a-z]');
    renderShell();
    const cls = state().regex.body[0] as { children: { id: string }[] };
    const editor = editNode(cls.children[0].id, 'Range');
    expect(editor.queryByRole('combobox', { name: 'Element type' })).toBeNull();
    const field = editor.getAllByRole('textbox')[0];
    fireEvent.keyDown(field, { key: 'Enter' });
    expect(state().inlineEditNodeId).toBeNull();
  });
});

describe('export', () => {
  it('writes the SVG text through the save dialog and write_file_text', async () => {
    const fake = installFakeNative({
      engine_available_for_flavor: () => false,
      engine_enabled_for_flavor: () => false,
      'dialog|save': () => '/home/user/regex-diagram.svg',
      write_file_text: () => null,
      'notification|is_permission_granted': () => true,
      'notification|notify': () => 1,
    });
    load('a<');
    renderShell();
    await act(async () => {
      (document.querySelector('[data-export-svg]') as HTMLButtonElement).click();
      await new Promise((r) => setTimeout(r, 0));
    });
    const save = fake.calls.find((c) => c.kind === 'plugin' && c.command === 'save');
    expect(save?.args).toEqual({ defaultPath: 'regex-diagram.svg', filters: [{ name: 'SVG Image', extensions: ['svg'] }] });
    const write = fake.calls.find((c) => c.kind === 'command' && c.name === 'write_file_text');
    expect(write?.args.path).toBe('/home/user/regex-diagram.svg');
    expect(String(write?.args.contents)).toContain('>a&lt;</text>');
    expect(fake.calls.some((c) => c.kind === 'plugin' && c.command === 'notify')).toBe(true);
  });

  it('a cancelled dialog writes nothing and says nothing', async () => {
    const fake = installFakeNative({
      engine_available_for_flavor: () => false,
      engine_enabled_for_flavor: () => false,
      'dialog|save': () => null,
    });
    load('a');
    renderShell();
    await act(async () => {
      (document.querySelector('[data-export-svg]') as HTMLButtonElement).click();
      await new Promise((r) => setTimeout(r, 0));
    });
    expect(fake.calls.some((c) => c.kind === 'command' && c.name.startsWith('write_file'))).toBe(false);
    expect(fake.calls.some((c) => c.kind === 'plugin' && c.group === 'notification')).toBe(false);
  });

  it('shows the SVG view instead of the row until switched off', () => {
    load('ab');
    renderShell();
    fireEvent.click(screen.getByTitle('Show as SVG'));
    expect(document.querySelector('[data-svg-view] svg')).toBeTruthy();
    expect(document.querySelector('[data-railroad-row]')).toBeNull();
    fireEvent.click(screen.getByTitle('Back to the interactive diagram'));
    expect(document.querySelector('[data-railroad-row]')).toBeTruthy();
  });
});

describe('the focus after the toolbar acts', () => {
  const exportButton = () => screen.getByTitle('Export diagram');
  const openExport = () => {
    fireEvent.click(exportButton());
    const item = screen.getByRole('menuitem', { name: 'Export as SVG' });
    item.focus();
    return item;
  };

  it.each([
    ['Escape', (item: HTMLElement) => fireEvent.keyDown(item, { key: 'Escape' })],
    ['choosing an export', (item: HTMLElement) => fireEvent.click(item)],
  ])('the export popup closed by %s with the focus in it gives the focus back to its button', async (_, close) => {
    installFakeNative({ engine_available_for_flavor: () => false, engine_enabled_for_flavor: () => false, 'dialog|save': () => null });
    load('ab');
    renderShell();
    const item = openExport();
    await act(async () => close(item));
    expect(exportButton().getAttribute('aria-expanded')).toBe('false');
    expect(document.activeElement).toBe(exportButton());
  });

  it('Escape leaves a focus outside the export popup where it is', () => {
    load('ab');
    renderShell();
    fireEvent.click(exportButton());
    canvas().focus();
    fireEvent.keyDown(canvas(), { key: 'Escape' });
    expect(exportButton().getAttribute('aria-expanded')).toBe('false');
    expect(document.activeElement).toBe(canvas());
  });

  it('Clear, which is disabled once the canvas is empty, hands the focus to the canvas', () => {
    load('ab');
    renderShell();
    const clear = screen.getByTitle('Clear the canvas') as HTMLButtonElement;
    clear.focus();
    fireEvent.click(clear);
    expect(text()).toBe('');
    expect(clear.disabled).toBe(true);
    expect(document.activeElement).toBe(canvas());
  });
});
