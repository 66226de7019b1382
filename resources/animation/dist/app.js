// The lesson player: shows the page the class is on, reports when its resources are loaded, relays
// clicks on a page's elements to the class (702) and plays a page's clip through the program.
(function () {
    'use strict';

    var state = {
        bridge: null,
        materialId: '',
        pages: [],
        page: -1,
        shownMessage: null
    };
    window.playerState = state;

    function call(name, param, done) {
        if (!state.bridge) {
            return;
        }
        state.bridge.callHandler(name, param, function (result) {
            if (done) {
                done(result);
            }
        });
    }

    function log(text) {
        call('h5Log', String(text));
    }

    // Files of the unzipped lesson lie beside the player's folder.
    function lessonFile(name) {
        return '../class/' + encodeURIComponent(state.materialId) + '/' + String(name).split('/').map(encodeURIComponent).join('/');
    }

    function setStatus(text) {
        document.getElementById('status').textContent = text;
    }

    function showPage(index) {
        if (index < 0 || index >= state.pages.length) {
            return;
        }
        state.page = index;
        var page = state.pages[index] || {};
        document.getElementById('title').textContent = page.title || ('Page ' + (index + 1));
        var picture = document.getElementById('picture');
        if (page.image) {
            picture.src = lessonFile(page.image);
            picture.style.display = '';
        } else {
            picture.removeAttribute('src');
            picture.style.display = 'none';
        }
        var box = document.getElementById('elements');
        box.textContent = '';
        (page.elements || []).forEach(function (element) {
            var node = document.createElement('div');
            node.className = 'element';
            node.id = 'element-' + element.id;
            node.textContent = element.text || element.id;
            node.addEventListener('click', function () {
                touch(element.id);
                call('AMClassSignalCalled', JSON.stringify({ type: 702, data: { am_page: index + 1, element: String(element.id) } }));
                if (element.audio) {
                    call('playAudio', { id: String(element.id), url: lessonFile(element.audio), native_type: 'audio' });
                }
            });
            box.appendChild(node);
        });
        setStatus((index + 1) + ' / ' + state.pages.length);
    }

    function touch(elementId) {
        var node = document.getElementById('element-' + elementId);
        if (node) {
            node.classList.add('touched');
        }
    }

    // The program's messages: 301 names the page to show, 702 a member's click on this page.
    window.AMClassSignalCall = function (text) {
        var message;
        try {
            message = JSON.parse(text);
        } catch (e) {
            log('player: message is not JSON');
            return;
        }
        state.shownMessage = message;
        var data = message.data || {};
        if (message.type === 301) {
            showPage(Number(data.toPage) - 1);
        } else if (message.type === 702) {
            if (Number(data.am_page) - 1 === state.page) {
                touch(data.element);
            }
        }
    };

    // The clip in play ended.
    window.AMClassAudioCallback = function (id) {
        var node = document.getElementById('element-' + id);
        if (node) {
            node.classList.remove('touched');
        }
    };

    function preload(done) {
        var images = state.pages.filter(function (page) { return page.image; });
        var left = images.length;
        if (left === 0) {
            done();
            return;
        }
        images.forEach(function (page) {
            var image = new Image();
            image.onload = image.onerror = function () {
                left -= 1;
                if (left === 0) {
                    done();
                }
            };
            image.src = lessonFile(page.image);
        });
    }

    function start(resourceText) {
        var resource = {};
        try {
            resource = JSON.parse(resourceText || '{}');
        } catch (e) {
            log('player: resource json unreadable');
        }
        state.materialId = ((resource.configuration || {}).web_materials) || '';
        var data = resource.data || {};
        state.pages = ((data.pages || {}).items) || [];
        preload(function () {
            // Until the class names a page the lesson opens at its first one.
            if (state.page < 0) {
                showPage(0);
            }
            call('AMClassResourceLoadFinished', '');
        });
    }

    new QWebChannel(qt.webChannelTransport, function (channel) {
        state.bridge = channel.objects.jsBridge;
        call('AMClassLoadJson', '', start);
    });
}());
