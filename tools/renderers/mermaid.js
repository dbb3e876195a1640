'use strict';
// The diagram helper: draws Mermaid diagrams in a headless browser page and
// answers their SVG. The browser is started on the first diagram, never
// before, and the page is a fixed blank one that holds only the bundled
// mermaid script: every request the page makes is refused.
//   node mermaid.js MODULES_FOLDER BROWSER PROFILE_FOLDER SANDBOX(0|1)
// Request: {"id": 1, "source": "graph TD; a-->b", "theme": "dark"|"default",
//           "variables": {"lineColor": "#rrggbb", …}}
//          {"id": 2, "stall": true} hangs the page (to check recovery).
// Answer:  {"id": 1, "svg": "<svg …>", "browser": pid}
//          or {"id": 1, "error": "…", "browser": pid}

const fs = require('fs');
const path = require('path');
const readline = require('readline');

const [modules, browserProgram, profile, sandbox] = process.argv.slice(2);
const puppeteer = require(path.join(modules, 'puppeteer-core'));
const mermaidScript = quickConfigCopies(
    fs.readFileSync(path.join(modules, 'mermaid', 'dist', 'mermaid.min.js'), 'utf8'),
);

// Mermaid hands every caller of its configuration a fresh copy (a flowchart
// of 50 nodes asks some 450 times), made key by key through a general deep
// merge that took half of each drawing. This is the same copy for a fresh
// target: three levels copied, arrays without repeats, null values left
// out, key order kept; the object spread does the copying itself. Where the
// library's text isn't the one looked for, it is left as it is.
function quickConfigCopies(script) {
    const getConfig = /=([\w$]+)\(\(\)=>[\w$]+\(\{\},([\w$]+)\),"getConfig"\)/g;
    const found = script.match(getConfig);
    if (!found || found.length !== 1) return script;
    const copy = `function wendleConfigCopy(source) {
    const unique = (list) => {
        const made = [];
        for (const item of list) if (!made.includes(item)) made.push(item);
        return made;
    };
    const level = (from, deeper) => {
        const made = { ...from };
        for (const key of Object.keys(from)) {
            const value = from[key];
            if (typeof value !== 'object') continue;
            if (value === null) delete made[key];
            else if (Array.isArray(value)) made[key] = unique(value);
            else made[key] = deeper ? level(value, false) : Object.assign({}, value);
        }
        return made;
    };
    return level(source, true);
}
`;
    return copy + script.replace(getConfig, (_whole, name, current) => `=${name}(()=>wendleConfigCopy(${current}),"getConfig")`);
}

let browser = null;
let page = null;
// The settings the page's library was last set up with.
let initialized = null;

async function openPage() {
    if (page && browser && browser.connected) return page;
    await closeBrowser();
    initialized = null;
    const args = ['--headless=new', '--disable-gpu', '--no-first-run', '--no-default-browser-check', '--disable-extensions', '--mute-audio'];
    // The browser's own sandbox stays on except where it can't run (as root).
    if (sandbox !== '1') args.push('--no-sandbox');
    browser = await puppeteer.launch({
        executablePath: browserProgram,
        userDataDir: profile,
        headless: true,
        pipe: true,
        args,
        handleSIGINT: false,
        handleSIGTERM: false,
        handleSIGHUP: false,
    });
    const launched = browser;
    launched.on('disconnected', () => {
        // Only the browser still in use is forgotten, not a newer one.
        if (browser !== launched) return;
        browser = null;
        page = null;
    });
    page = await browser.newPage();
    await page.setRequestInterception(true);
    page.on('request', (request) => request.abort('blockedbyclient'));
    await page.setJavaScriptEnabled(true);
    await page.setContent('<!DOCTYPE html><html><head></head><body><div id="out"></div></body></html>');
    await page.addScriptTag({ content: mermaidScript });
    return page;
}

async function closeBrowser() {
    const old = browser;
    browser = null;
    page = null;
    if (!old) return;
    const child = old.process();
    if (child && child.pid) {
        try {
            process.kill(child.pid, 'SIGKILL');
        } catch (_error) {
            // Gone already.
        }
    }
}

function browserPid() {
    const child = browser && browser.process();
    return child && child.pid ? child.pid : 0;
}

async function draw(request) {
    const shown = await openPage();
    if (request.stall) {
        await shown.evaluate(() => {
            for (;;) {}
        });
    }
    const config = {
        startOnLoad: false,
        securityLevel: 'strict',
        suppressErrorRendering: true,
        theme: request.theme === 'dark' ? 'dark' : 'default',
        themeVariables: request.variables || {},
        htmlLabels: false,
        flowchart: { htmlLabels: false, useMaxWidth: false },
        sequence: { useMaxWidth: false },
        class: { useMaxWidth: false, htmlLabels: false },
        state: { useMaxWidth: false },
        er: { useMaxWidth: false },
        gantt: { useMaxWidth: false },
        pie: { useMaxWidth: false },
        journey: { useMaxWidth: false },
        requirement: { useMaxWidth: false },
        mindmap: { useMaxWidth: false },
        timeline: { useMaxWidth: false },
        gitGraph: { useMaxWidth: false },
        quadrantChart: { useMaxWidth: false },
        xyChart: { useMaxWidth: false },
        sankey: { useMaxWidth: false },
        block: { useMaxWidth: false },
        packet: { useMaxWidth: false },
        architecture: { useMaxWidth: false },
        radar: { useMaxWidth: false },
        kanban: { useMaxWidth: false },
    };
    // The library is set up again only when the theme or its colours change.
    const settings = JSON.stringify(config);
    const fresh = settings !== initialized;
    initialized = null;
    const answer = await shown.evaluate(
        async (source, config, fresh) => {
            const mermaid = globalThis.mermaid;
            if (fresh) {
                mermaid.initialize(config);
                // Its own console messages have no reader.
                mermaid.setParseErrorHandler && mermaid.setParseErrorHandler(() => {});
            }
            const out = document.getElementById('out');
            out.innerHTML = '';
            try {
                // A source it can't read throws here, with no error picture
                // drawn first (suppressErrorRendering).
                const { svg } = await mermaid.render('block', source, out);
                return { svg };
            } catch (error) {
                return { error: String((error && error.message) || error) };
            } finally {
                out.innerHTML = '';
                for (const stray of document.querySelectorAll('body > :not(#out)')) stray.remove();
            }
        },
        String(request.source),
        config,
        fresh,
    );
    initialized = settings;
    return answer;
}

let queue = Promise.resolve();
const input = readline.createInterface({ input: process.stdin, terminal: false });
input.on('line', (line) => {
    queue = queue.then(async () => {
        let request;
        try {
            request = JSON.parse(line);
        } catch (_error) {
            process.stdout.write(JSON.stringify({ id: null, error: 'unreadable request' }) + '\n');
            return;
        }
        let answer;
        try {
            answer = await draw(request);
        } catch (error) {
            // A page or browser that failed is started afresh next time.
            await closeBrowser();
            answer = { error: String((error && error.message) || error) };
        }
        answer.id = request.id;
        answer.browser = browserPid();
        process.stdout.write(JSON.stringify(answer) + '\n');
    });
});
// Stdin closed: the answers still owed are written, then the browser goes.
input.on('close', () => {
    queue.then(closeBrowser).finally(() => process.exit(0));
});
