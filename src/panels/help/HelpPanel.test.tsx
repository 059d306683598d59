import { act, cleanup, fireEvent, screen } from '@testing-library/react';
import { useInterfaceStore } from '../../state/store';
import { renderInLocale, resetShell } from '../../shell/testing';
import { HelpPanel } from './HelpPanel';
import { topicsFor } from './topics';

beforeEach(() => resetShell());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const state = () => useInterfaceStore.getState();

function open(flavor = 'javascript') {
  act(() => state().importRegex('a', [], flavor));
  return renderInLocale(<HelpPanel />);
}

describe('help panel', () => {
  it('lists exactly the topics of the flavour', () => {
    expect(topicsFor('javascript').map((t) => t.id)).toEqual([
      'literal', 'dot', 'word', 'digit', 'whitespace', 'tab', 'newline', 'escape', 'class', 'range', 'unicode', 'anchor',
      'boundary', 'group', 'noncapture', 'named', 'alternation', 'lookaround', 'backref', 'quantifier',
    ]);
    const view = open('javascript');
    expect(view.container.querySelectorAll('.help-row').length).toBe(20);
    expect(view.container.querySelector('#help-unicode .help-token')?.textContent).toBe('\\p{L}  \\P{L}');
  });

  it('swift gets the default flag list; postgresql shows its own n', () => {
    const view = open('swift');
    fireEvent.click(screen.getByRole('tab', { name: 'Flags' }));
    expect([...view.container.querySelectorAll('.help-flag-row .help-token')].map((e) => e.textContent)).toEqual(
      ['/g', '/i', '/m', '/s', '/u', '/x']);
    cleanup();
    const pg = open('postgresql');
    fireEvent.click(screen.getByRole('tab', { name: 'Flags' }));
    expect(pg.container.textContent).toContain('Newline-sensitive');
  });

  it('search lists matching rows by section with counts and marks every occurrence', () => {
    const view = open();
    fireEvent.change(screen.getByRole('searchbox'), { target: { value: 'look' } });
    expect(screen.queryByRole('tablist')).toBeNull();
    const heading = view.container.querySelector('.help-heading')!;
    expect(heading.textContent).toMatch(/^Syntax \(\d+\)$/);
    expect(view.container.querySelector('#help-lookaround')).toBeTruthy();
    const marks = [...view.container.querySelectorAll('#help-lookaround mark')].map((m) => m.textContent!.toLowerCase());
    expect(marks.length).toBeGreaterThanOrEqual(2);
    expect(new Set(marks)).toEqual(new Set(['look']));
    fireEvent.change(screen.getByRole('searchbox'), { target: { value: 'zzqx' } });
    expect(screen.getByText('Nothing found for “zzqx”.')).toBeTruthy();
    fireEvent.change(screen.getByRole('searchbox'), { target: { value: '   ' } });
    expect(screen.getByRole('tablist')).toBeTruthy();
  });

  it('opening a topic highlights it for four seconds and hands the topic back once', () => {
    vi.useFakeTimers();
    const view = open();
    act(() => state().openHelpSection('digit'));
    expect(view.container.querySelector('#help-digit')?.className).toContain('help-row-highlight');
    act(() => vi.advanceTimersByTime(100));
    expect(state().helpSectionId).toBeNull();
    act(() => vi.advanceTimersByTime(3900));
    expect(view.container.querySelector('#help-digit')?.className).not.toContain('help-row-highlight');
    act(() => state().openHelpSection('digit'));
    expect(view.container.querySelector('#help-digit')?.className).toContain('help-row-highlight');
  });

  it('special topics select their tab or focus the search', () => {
    vi.useFakeTimers();
    open();
    act(() => state().openHelpSection('shortcuts'));
    expect(screen.getByRole('tab', { name: 'Shortcuts' }).getAttribute('aria-selected')).toBe('true');
    expect(state().helpSectionId).toBeNull();
    act(() => state().openHelpSection('search'));
    act(() => vi.advanceTimersByTime(50));
    expect(document.activeElement?.id).toBe('help-search');
  });

  it('a topic the flavour does not show only switches to the syntax tab', () => {
    const view = open('javascript');
    fireEvent.click(screen.getByRole('tab', { name: 'Tips' }));
    act(() => state().openHelpSection('atomic'));
    expect(screen.getByRole('tab', { name: 'Syntax' }).getAttribute('aria-selected')).toBe('true');
    expect(view.container.querySelector('.help-row-highlight')).toBeNull();
  });
});
