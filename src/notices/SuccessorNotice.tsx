// Announces a new major version described by a file on the product's site,
// and remembers whether to mention it again. Checks once, 8 seconds after
// the page starts; every failure simply leaves the notice away. Its texts
// are fixed English.
import { useEffect, useState } from 'react';
import { isDesktop } from '../platform/native';
import { fetch as httpFetch } from '../platform/plugins/http';
import { openExternal } from '../platform/plugins/shell';
import {
  dismissForever,
  loadSuccessorState,
  majorOf,
  readSuccessorInfo,
  remindLater,
  saveSuccessorState,
  shouldShowSuccessor,
  type SuccessorInfo,
} from './successorState';
import './notices.css';

export const SUCCESSOR_URL = 'https://tavelbrook.app/v2-availability.json';
export const SUCCESSOR_DELAY_MS = 8000;
// A site that accepts the request and never answers is given up on.
export const SUCCESSOR_TIMEOUT_MS = 30_000;

export function SuccessorNotice() {
  const [info, setInfo] = useState<SuccessorInfo | null>(null);

  useEffect(() => {
    if (!isDesktop()) return;
    let live = true;
    const timer = setTimeout(async () => {
      try {
        const res = await httpFetch(SUCCESSOR_URL, { timeout: SUCCESSOR_TIMEOUT_MS });
        if (!res.ok || !live) return;
        const found = readSuccessorInfo(JSON.parse(await res.text()));
        if (!found || !live) return;
        if (shouldShowSuccessor(found, loadSuccessorState(), Date.now())) setInfo(found);
      } catch {
        /* no notice */
      }
    }, SUCCESSOR_DELAY_MS);
    return () => {
      live = false;
      clearTimeout(timer);
    };
  }, []);

  if (!info) return null;

  const store = (next: (state: ReturnType<typeof loadSuccessorState>) => ReturnType<typeof loadSuccessorState>) => {
    try {
      saveSuccessorState(next(loadSuccessorState()));
    } catch {
      /* storage failures are ignored */
    }
    setInfo(null);
  };

  return (
    <div className="notice notice-successor" role="status" aria-live="polite">
      <p className="notice-title">TavelBrook {info.version} is here</p>
      <p className="notice-text">
        The new native app is faster and built for the long haul.
        {info.v1SunsetDate !== undefined && ` This v1 build will keep getting fixes until ${info.v1SunsetDate}.`}
      </p>
      <div className="notice-actions">
        <button type="button" className="notice-button" onClick={() => store((s) => dismissForever(s, info.version))}>
          Don't show again
        </button>
        <button type="button" className="notice-button" onClick={() => store((s) => remindLater(s, info.version, Date.now()))}>
          Remind me later
        </button>
        <button
          type="button"
          className="notice-button notice-primary"
          onClick={() => openExternal(info.downloadUrl)}
        >
          <strong>Download v{majorOf(info.version)}</strong>
        </button>
      </div>
    </div>
  );
}
