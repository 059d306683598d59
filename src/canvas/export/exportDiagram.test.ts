import { installFakeNative, uninstallFakeNative } from '../../platform/fakeNative';
import { useInterfaceStore } from '../../state/store';
import { exportSvg } from './exportDiagram';

let notes: string[] = [];
let written: string[] = [];

function install(writeFile: (a: Record<string, unknown>) => unknown) {
  notes = [];
  written = [];
  const fake = installFakeNative({
    'notification|is_permission_granted': () => true,
    'notification|notify': (a) => notes.push(`${a.title}: ${a.body}`),
    'dialog|save': () => '/home/u/regex-diagram.svg',
    write_file_text: writeFile,
  });
  return fake;
}

afterEach(() => uninstallFakeNative());

describe('SVG export', () => {
  it('writes the drawing and says so', async () => {
    install((a) => written.push(String(a.contents)));
    useInterfaceStore.getState().importRegex('ab');
    await exportSvg();
    expect(written).toHaveLength(1);
    expect(written[0]).toMatch(/^<svg /);
    expect(notes).toEqual(['Export Complete: The diagram was saved as an SVG drawing.']);
  });

  it('a pattern too large to draw saves nothing, opens no dialog and reports the failure', async () => {
    const fake = install((a) => written.push(String(a.contents)));
    useInterfaceStore.getState().importRegex('.'.repeat(10_001));
    expect(useInterfaceStore.getState().regex.body.length).toBeGreaterThan(10_000);
    await exportSvg();
    expect(written).toEqual([]);
    expect(fake.calls.some((c) => c.kind === 'plugin' && c.group === 'dialog')).toBe(false);
    expect(notes).toEqual([
      'SVG export failed: The pattern is too large to draw as SVG (more than 10,000 top-level nodes). Nothing was saved.',
    ]);
  });

  it('a refused write is reported, not swallowed', async () => {
    install(() => {
      throw new Error('path outside the home folder');
    });
    useInterfaceStore.getState().importRegex('ab');
    await exportSvg();
    expect(notes).toHaveLength(1);
    expect(notes[0]).toMatch(/^SVG export failed: .*path outside the home folder/);
  });
});
