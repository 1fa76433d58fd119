#!/usr/bin/env node
// Writes the sign-in page's background picture: a dark, softly lit curved wall
// of vertical slats, 1200 x 1312, as SVG (a few kilobytes instead of a photo).
// Run from the repository root: node assets/make-login-background.mjs
import { writeFileSync } from 'node:fs';

const W = 1200;
const H = 1312;
const STEP_DEG = 3.6;

function slats() {
  const out = [];
  const cx = W * 0.55;
  const radius = W * 0.62;
  for (let deg = -90; deg < 90; deg += STEP_DEG) {
    const a = (deg * Math.PI) / 180;
    const b = ((deg + STEP_DEG) * Math.PI) / 180;
    const x0 = cx + radius * Math.sin(a);
    const x1 = cx + radius * Math.sin(b);
    const mid = (a + b) / 2;
    // Light falls from the upper right; slats facing it are brightest.
    const light = Math.max(0, Math.cos(mid - 0.5)) ** 4;
    const base = 22 + 58 * light;
    const fill = `rgb(${Math.round(base + 14)},${Math.round(base * 0.82 + 6)},${Math.round(base * 0.66 + 2)})`;
    const top = 210 - 130 * Math.cos(mid);
    const bottom = H - 330 + 120 * Math.cos(mid);
    const x = x0.toFixed(1);
    const y = top.toFixed(1);
    const w = Math.max(0.5, x1 - x0).toFixed(1);
    const h = (bottom - top).toFixed(1);
    out.push(`<rect x="${x}" y="${y}" width="${w}" height="${h}" fill="${fill}"/>`);
    out.push(`<rect x="${x}" y="${y}" width="${w}" height="${h}" fill="url(#groove)"/>`);
  }
  return out.join('\n    ');
}

const svg = `<svg xmlns="http://www.w3.org/2000/svg" width="${W}" height="${H}" viewBox="0 0 ${W} ${H}">
  <defs>
    <linearGradient id="ground" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#131518"/><stop offset="1" stop-color="#08090b"/>
    </linearGradient>
    <linearGradient id="groove" x1="0" y1="0" x2="1" y2="0">
      <stop offset="0" stop-color="#050505" stop-opacity="0.85"/>
      <stop offset="0.18" stop-color="#050505" stop-opacity="0.15"/>
      <stop offset="0.6" stop-color="#fff4e8" stop-opacity="0.05"/>
      <stop offset="0.9" stop-color="#050505" stop-opacity="0.3"/>
      <stop offset="1" stop-color="#050505" stop-opacity="0.8"/>
    </linearGradient>
    <linearGradient id="floor" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#2b241f"/><stop offset="0.35" stop-color="#15130f"/><stop offset="1" stop-color="#070708"/>
    </linearGradient>
    <radialGradient id="pool" cx="0.7" cy="0.16" r="0.55">
      <stop offset="0" stop-color="#ffc48c" stop-opacity="0.34"/>
      <stop offset="0.5" stop-color="#ff9a5a" stop-opacity="0.09"/>
      <stop offset="1" stop-color="#ff9a5a" stop-opacity="0"/>
    </radialGradient>
    <linearGradient id="vignette" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#000" stop-opacity="0.5"/>
      <stop offset="0.3" stop-color="#000" stop-opacity="0"/>
      <stop offset="0.7" stop-color="#000" stop-opacity="0"/>
      <stop offset="1" stop-color="#000" stop-opacity="0.6"/>
    </linearGradient>
  </defs>
  <rect width="${W}" height="${H}" fill="url(#ground)"/>
  <path d="M0 ${H - 380} Q ${W * 0.55} ${H - 150} ${W} ${H - 380} V ${H} H 0 Z" fill="url(#floor)"/>
  <g>
    ${slats()}
  </g>
  <rect width="${W}" height="${H}" fill="url(#pool)"/>
  <rect width="${W}" height="${H}" fill="url(#vignette)"/>
</svg>
`;

writeFileSync(new URL('./login-background.svg', import.meta.url), svg);
