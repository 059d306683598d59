// What the user chose about the successor notice, kept in page storage only
// under its own key, and the rule for when the notice may show.
import { readRaw, writeRaw } from '../state/storage';

export const SUCCESSOR_STATE_KEY = 'tavel-brook:v2-prompt-state';
export const REMIND_AFTER_MS = 7 * 24 * 60 * 60 * 1000;

export interface SuccessorInfo {
  released: boolean;
  downloadUrl: string;
  version: string;
  v1SunsetDate?: string;
}

export interface SuccessorState {
  dismissedForever?: boolean;
  lastSeenVersion?: string;
  remindAfter?: string;
}

/** The announcement when it is one to show: released, with a web download address. */
export function readSuccessorInfo(value: unknown): SuccessorInfo | null {
  if (typeof value !== 'object' || value === null) return null;
  const v = value as Record<string, unknown>;
  if (v.released !== true || typeof v.downloadUrl !== 'string' || !isWebAddress(v.downloadUrl)) return null;
  const version = typeof v.version === 'string' ? v.version : '';
  const info: SuccessorInfo = { released: true, downloadUrl: v.downloadUrl, version };
  if (typeof v.v1SunsetDate === 'string') info.v1SunsetDate = v.v1SunsetDate;
  return info;
}

// The address comes from a file on the web: only http(s) pages are opened,
// never a script or local-file address.
function isWebAddress(text: string): boolean {
  try {
    const url = new URL(text);
    return url.protocol === 'https:' || url.protocol === 'http:';
  } catch {
    return false;
  }
}

export function loadSuccessorState(): SuccessorState {
  try {
    const value: unknown = JSON.parse(readRaw(SUCCESSOR_STATE_KEY) ?? '{}');
    if (typeof value !== 'object' || value === null || Array.isArray(value)) return {};
    const v = value as Record<string, unknown>;
    const state: SuccessorState = {};
    if (typeof v.dismissedForever === 'boolean') state.dismissedForever = v.dismissedForever;
    if (typeof v.lastSeenVersion === 'string') state.lastSeenVersion = v.lastSeenVersion;
    if (typeof v.remindAfter === 'string') state.remindAfter = v.remindAfter;
    return state;
  } catch {
    return {};
  }
}

export function saveSuccessorState(state: SuccessorState): void {
  writeRaw(SUCCESSOR_STATE_KEY, JSON.stringify(state));
}

export function shouldShowSuccessor(info: SuccessorInfo, state: SuccessorState, now: number): boolean {
  if (state.dismissedForever === true && state.lastSeenVersion === info.version) return false;
  if (state.remindAfter) {
    const until = Date.parse(state.remindAfter);
    if (Number.isFinite(until) && until > now) return false;
  }
  return true;
}

export function dismissForever(state: SuccessorState, version: string): SuccessorState {
  return { ...state, dismissedForever: true, lastSeenVersion: version };
}

export function remindLater(state: SuccessorState, version: string, now: number): SuccessorState {
  return { ...state, remindAfter: new Date(now + REMIND_AFTER_MS).toISOString(), lastSeenVersion: version };
}

/** "Download v2" for 2.3.1; a version without a dot is used whole. */
export function majorOf(version: string): string {
  const dot = version.indexOf('.');
  return dot < 0 ? version : version.slice(0, dot);
}
