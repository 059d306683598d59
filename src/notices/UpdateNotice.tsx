// Offers an update that the desktop program's updater found and installs it
// on request. Checks once per page load, when the page is first idle. Its
// texts are fixed English.
import { useEffect, useRef, useState } from 'react';
import { isDesktop } from '../platform/native';
import { check, type InstallResult, type Update } from '../platform/plugins/updater';
import { whenIdle } from './idle';
import './notices.css';

type State =
  | { kind: 'idle' | 'checking' | 'up-to-date' | 'installing' }
  | { kind: 'installed'; result: InstallResult }
  | { kind: 'available'; update: Update }
  | { kind: 'error'; message: string };

const messageOf = (err: unknown) => (err instanceof Error ? err.message : String(err));

export function UpdateNotice() {
  const [state, setState] = useState<State>({ kind: 'idle' });
  const [closed, setClosed] = useState(false);
  const live = useRef(true);

  useEffect(() => {
    live.current = true;
    if (!isDesktop()) return;
    const cancel = whenIdle(5000, () => {
      if (!live.current) return;
      setState({ kind: 'checking' });
      check().then(
        (update) => {
          if (live.current) setState(update ? { kind: 'available', update } : { kind: 'up-to-date' });
        },
        (err: unknown) => {
          if (live.current) setState({ kind: 'error', message: messageOf(err) });
        },
      );
    });
    return () => {
      live.current = false;
      cancel();
    };
  }, []);

  async function install(update: Update) {
    setState({ kind: 'installing' });
    try {
      const result = await update.downloadAndInstall();
      if (live.current) setState({ kind: 'installed', result });
    } catch (err) {
      if (live.current) setState({ kind: 'error', message: messageOf(err) });
    }
  }

  if (closed || !['available', 'installing', 'installed'].includes(state.kind)) return null;
  return (
    <div className="notice notice-update" role="status" aria-live="polite">
      {state.kind === 'available' && (
        <>
          <p className="notice-title">Update available — TavelBrook {state.update.version}</p>
          <p className="notice-text">You're on {state.update.currentVersion}.</p>
          <div className="notice-actions">
            <button type="button" className="notice-button" onClick={() => setClosed(true)}>
              Later
            </button>
            <button type="button" className="notice-button notice-primary" onClick={() => void install(state.update)}>
              Install
            </button>
          </div>
        </>
      )}
      {state.kind === 'installing' && <p className="notice-text">Downloading update…</p>}
      {state.kind === 'installed' && (
        <>
          <p className="notice-text">
            {state.result.replaced
              ? 'Update installed. Quit and reopen TavelBrook to apply.'
              : `Update downloaded to ${state.result.path}. It is not installed yet: install it from there, then reopen TavelBrook.`}
          </p>
          <div className="notice-actions">
            <button type="button" className="notice-button notice-primary" onClick={() => setClosed(true)}>
              OK
            </button>
          </div>
        </>
      )}
    </div>
  );
}
