import { act, cleanup, fireEvent, screen } from '@testing-library/react';
import { useInterfaceStore } from '../../state/store';
import { renderInLocale, resetShell } from '../../shell/testing';
import { CodePanel, languageForFlavor } from './CodePanel';

const written: string[] = [];
beforeEach(() => {
  resetShell();
  written.length = 0;
  Object.defineProperty(navigator, 'clipboard', {
    configurable: true,
    value: { writeText: async (t: string) => void written.push(t), readText: async () => '' },
  });
});
afterEach(() => cleanup());

const state = () => useInterfaceStore.getState();

describe('code panel', () => {
  it('an empty pattern shows only the hint', () => {
    act(() => state().importRegex('', [], 'javascript'));
    const view = renderInLocale(<CodePanel />);
    expect(view.container.textContent).toBe('Build a regex to generate code snippets');
  });

  it('selects the flavour tab, follows flavour changes, and copies the shown code', async () => {
    act(() => state().importRegex('a/b', ['g'], 'javascript'));
    renderInLocale(<CodePanel />);
    expect(screen.getByRole('tab', { selected: true }).textContent).toBe('JavaScript');
    expect(screen.getByRole('tabpanel', { name: 'JavaScript code snippet' }).textContent).toContain('const regex = /a\\/b/g;');
    act(() => state().setFlavor('python'));
    expect(screen.getByRole('tab', { selected: true }).textContent).toBe('Python');
    fireEvent.click(screen.getByRole('tab', { name: 'Rust' }));
    expect(screen.getByRole('tabpanel').getAttribute('aria-label')).toBe('Rust code snippet');
    await act(async () => fireEvent.click(screen.getByTitle('Copy Rust code snippet')));
    expect(written[0]).toContain('use regex::Regex;');
    expect(screen.getByTitle('Copy Rust code snippet').textContent).toBe('Copied');
    expect(languageForFlavor('re2')).toBe('go');
  });

  it('with blocks but the test panel in match mode it opens in match mode with the switch visible', () => {
    act(() => {
      state().importRegex('(a)', ['g'], 'javascript');
      state().setReplaceBlocks([{ type: 'group', index: 1, name: '' }]);
    });
    renderInLocale(<CodePanel />);
    expect(screen.getByRole('button', { name: 'Match' }).getAttribute('aria-pressed')).toBe('true');
    expect(screen.getByRole('tabpanel').textContent).toContain('text.match(regex)');
    act(() => state().setTestMode('replace'));
    expect(screen.getByRole('tabpanel').textContent).toContain("text.replace(regex, '$1')");
    fireEvent.click(screen.getByRole('button', { name: 'Match' }));
    expect(screen.getByRole('tabpanel').textContent).toContain('text.match(regex)');
    act(() => state().setTestMode('match'));
    act(() => state().setFlavor('shell'));
    fireEvent.click(screen.getByRole('button', { name: 'Replace' }));
    expect(screen.getByRole('tab', { selected: true }).textContent).toBe('Shell (sed/awk)');
  });
});
